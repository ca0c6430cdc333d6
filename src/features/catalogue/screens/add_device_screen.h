#pragma once
// The device editor page: "Kopie von" (new devices), Gruppe, Marke, Untergruppen,
// Modell and one price card per fault of the catalogue. A change of one price rebuilds
// that card alone.
#include <map>
#include <memory>
#include <mutex>

#include "components/catalogue/catalogue_editor_page.h"
#include "features/catalogue/blocs/device_bloc.h"

class QLabel;
class QToolButton;

namespace korvanto {

class FlowLayout;
class DevicePriceCard;

class AddDeviceScreen : public CatalogueEditorPage<DeviceRow> {
 public:
  AddDeviceScreen(std::shared_ptr<AddDeviceBloc> bloc, PageHost& pages,
                  CatalogueEditorOptions options = {}, QWidget* parent = nullptr);

  // The device copied from, if one is chosen.
  const std::optional<Device>& copySource() const { return source_; }
  // Chooses source as the device to copy from (what the list, the keyboard and leaving
  // the field do).
  void copyFrom(const Device& source);

 protected:
  void fill(const Device& d) override;
  void renderExtra(const AddDeviceState& state) override;
  bool checkForm() override;
  Device draft() override;
  ConflictTexts conflictTexts(const AddDeviceState& state) const override;

 private:
  void forgetSource(bool clearField);
  void renderPrices(const DeviceEditorExtra& extra);

  std::shared_ptr<AddDeviceBloc> devices_;
  CustomTextField* copy_ = nullptr;
  QLabel* copyMark_ = nullptr;
  // The text last put into "Kopie von", read by its searches on the suggestion pool.
  struct CopyText {
    std::mutex mutex;
    QString text;
  };
  std::shared_ptr<CopyText> copyText_ = std::make_shared<CopyText>();
  void noteCopyText();
  CustomTextField* group_;
  CustomTextField* manufacturer_;
  CustomTextField* tags_;
  CustomTextField* modell_;
  QLabel* pricesNote_;
  QWidget* prices_;
  FlowLayout* pricesFlow_;
  std::map<std::string, DevicePriceCard*> cards_;  // by fault id
  std::optional<DeviceEditorExtra> shownPrices_;
  std::optional<Device> source_;
  std::optional<std::string> shownFailure_;
};

// The device editor above `from` for device (none: a new one), with the faults read
// from errors; `done` gets the device the page saved, none when it was left without.
void routeToDevice(QWidget* from, std::shared_ptr<DeviceRepository> devices,
                   std::shared_ptr<ErrorRepository> errors, bool closeOnSave,
                   std::optional<Device> device, std::function<void(std::optional<Device>)> done);

}  // namespace korvanto
