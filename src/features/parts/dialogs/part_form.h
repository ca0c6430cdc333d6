#pragma once
// The product fields both product dialogs share: texts, devices as chips, stock level,
// prices, tax rate and the three kind switches (service, serial numbers, fractional
// quantities) with their coupling. The intake's form adds the count; the editor locks
// serial numbers on for a product stored without them.
//
// objectNames (with the dialog's prefix): <p>.name, .number, .description, .devices,
// .quality, .storage, .warnAt, .count, .netto, .brutto, .tax, .service, .serial,
// .enableTime, .serialWarning
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "components/text_field.h"
#include "packages/device_repository/device_repo.h"
#include "packages/part_repository/models/part.h"

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;

namespace korvanto {

// The device editor is a page of the window, which a dialog over it would cover: the
// dialog steps aside while the page is open and comes back, with the device made, once
// the page is gone. route: PartsContext::routeToDevice.
using RouteToDevice = std::function<void(QWidget* from, std::shared_ptr<DeviceRepository>,
                                         std::function<void(std::optional<Device>)> done)>;
std::function<void(std::function<void(std::optional<Device>)>)> createDeviceAside(
    QDialog* dialog, RouteToDevice route, std::shared_ptr<DeviceRepository> devices);

struct PartFormOptions {
  QString prefix;
  bool withCount = false;
  QString serialWarning;
  std::vector<Tax> taxes;
  std::shared_ptr<DeviceRepository> devices;
  // The name field's suggestions, choice and focus loss; none: a plain field.
  SuggestionProvider nameSuggestions;
  std::function<void(const std::optional<SuggestionEntry>&)> onNameSelect;
  std::function<void(const std::optional<SuggestionResult>&, int row)> onNameFocusLost;
  std::function<void()> onNameEdited;
  // The device editor; done gets the device it saved.
  std::function<void(std::function<void(std::optional<Device>)> done)> createDevice;
  // Serial numbers cannot be switched on (a product stored without them).
  bool serialLocked = false;
};

class PartForm : public QWidget {
 public:
  PartForm(PartFormOptions options, QWidget* parent = nullptr);

  // Fills every field; count only when given.
  void fill(const Part& part, const std::vector<Device>& devices,
            std::optional<long long> count = std::nullopt);
  // The product as the fields describe it (id and stock left empty).
  Part build() const;
  // "Anzahl": 1 when empty or not a number.
  long long count() const;
  bool validate();
  // An existing product chosen: only name and count stay editable.
  void setExisting(bool existing);
  bool existing() const { return existing_; }
  void setTax(const std::optional<Tax>& tax, const std::optional<std::string>& unknownId = {});
  void setTaxes(const std::vector<Tax>& taxes);
  const std::vector<Device>& devices() const { return devices_; }
  void setDevices(std::vector<Device> devices);
  void toggleDevice(const Device& device);

  CustomTextField* nameField() const { return name_; }
  CustomTextField* countField() const { return count_; }
  CustomTextField* devicesField() const { return devicesField_; }
  QCheckBox* serviceSwitch() const { return service_; }
  QCheckBox* serialSwitch() const { return serial_; }
  QCheckBox* enableTimeSwitch() const { return enableTime_; }
  QComboBox* taxBox() const { return tax_; }

 private:
  void setSwitches(bool service, bool serial, bool enableTime);
  void refreshKind();
  void refreshTaxItems();

  PartFormOptions options_;
  CustomTextField* name_;
  CustomTextField* number_;
  CustomTextField* description_;
  CustomTextField* devicesField_;
  CustomTextField* quality_;
  CustomTextField* storage_;
  CustomTextField* warnAt_;
  QLabel* warnHint_;
  CustomTextField* count_ = nullptr;
  QLabel* countHint_ = nullptr;
  CustomTextField* netto_;
  CustomTextField* brutto_;
  QComboBox* tax_;
  QCheckBox* service_;
  QCheckBox* serial_;
  QLabel* serialWarning_;
  QCheckBox* enableTime_;
  std::vector<Device> devices_;
  std::optional<Tax> chosenTax_;
  std::optional<std::string> unknownTaxId_;
  bool existing_ = false;
  bool switching_ = false;
};

}  // namespace korvanto
