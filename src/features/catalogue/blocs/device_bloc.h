#pragma once
// The device catalogue: the list container, and the editor container with the price
// of every fault of the catalogue for the device, keyed by the fault's id.
#include <memory>
#include <variant>

#include "components/catalogue/catalogue_editor_bloc.h"
#include "components/catalogue/catalogue_list_bloc.h"
#include "packages/device_repository/device_repo.h"
#include "packages/error_repository/error_repo.h"

namespace korvanto {

// One fault of the catalogue and the device's entry for it.
struct DevicePriceEntry {
  Error error;
  ErrorPrice price;
  bool operator==(const DevicePriceEntry&) const = default;
};

struct DeviceEditorExtra {
  bool loaded = false;             // the faults are read
  std::vector<Error> errors;       // the catalogue, in index order
  bool editing = false;            // the prices are typed in
  // One entry per fault in index order; looked up by the fault's id.
  std::vector<DevicePriceEntry> errorPrices;
  // The faults could not be read: without them a save would drop every price.
  std::optional<std::string> loadFailure;
  const DevicePriceEntry* find(const std::string& errorId) const;
  bool operator==(const DeviceEditorExtra&) const = default;
};

struct LoadErrors {};
struct EditMode {};
struct ChangeErrorPrice {
  std::string errorId;
  ErrorPrice price;
};
using DeviceEditorChange = std::variant<LoadErrors, EditMode, ChangeErrorPrice>;

struct DeviceRow {
  using Record = Device;
  using Repository = DeviceRepository;
  using Extra = DeviceEditorExtra;
  using Change = DeviceEditorChange;
  static const CatalogueTexts& texts();
  static PagedResult<Device> list(DeviceRepository& r, long long offset) {
    return r.listDevices(offset);
  }
  static PagedResult<Device> query(DeviceRepository& r, const std::string& text,
                                   long long offset) {
    return r.queryDevices(text, offset);
  }
  static frame::StreamSubscription watch(DeviceRepository& r,
                                         std::function<void(std::optional<Device>)> fn) {
    return r.device(std::move(fn));
  }
  static std::vector<CsvRow> csvRows(DeviceRepository& r) { return r.generateCsvRows(); }
  static Device create(DeviceRepository& r, const Device& d) { return r.createDevice(d); }
  static Device update(DeviceRepository& r, const Device& d, const std::optional<Device>& before) {
    return r.updateDevice(d, before);
  }
  static void remove(DeviceRepository& r, const Device& d) { r.deleteDevice(d); }
  static DeviceEditorExtra extraFor(const std::optional<Device>&) { return {}; }
  // EditMode and ChangeErrorPrice; LoadErrors is the container's own.
  static void apply(DeviceEditorExtra& extra, const DeviceEditorChange& change);
  // The prices as stored; the faults and the edit mode stay.
  static void afterSave(DeviceEditorExtra& extra, const Device& stored);
};

using DeviceStatus = CatalogueListStatus;
using DeviceState = CatalogueListState<Device>;
using DeviceSubscribe = CatalogueSubscribe;
using LoadDevice = CatalogueLoad;
using ExportCsvDevice = CatalogueExportCsv;

// The list keeps a fault repository for the editors it opens.
class DeviceBloc : public CatalogueListBloc<DeviceRow> {
 public:
  DeviceBloc(std::shared_ptr<DeviceRepository> devices, std::shared_ptr<ErrorRepository> errors,
             BlocOptions options = {})
      : CatalogueListBloc(std::move(devices), options), errors_(std::move(errors)) {}
  const std::shared_ptr<ErrorRepository>& errorRepository() const { return errors_; }

 private:
  std::shared_ptr<ErrorRepository> errors_;
};

std::shared_ptr<DeviceBloc> startDeviceBloc(std::shared_ptr<DeviceRepository> devices,
                                            std::shared_ptr<ErrorRepository> errors);

using AddDeviceStatus = CatalogueEditorStatus;
using AddDeviceState = CatalogueEditorState<Device, DeviceEditorExtra>;
using AddDevice = CatalogueAdd<Device>;
using EditDevice = CatalogueEdit<Device>;
using DeleteDevice = CatalogueDelete<Device>;

class AddDeviceBloc : public CatalogueEditorBloc<DeviceRow> {
 public:
  AddDeviceBloc(std::optional<Device> device, std::shared_ptr<DeviceRepository> devices,
                std::shared_ptr<ErrorRepository> errors, BlocOptions options = {});
  ~AddDeviceBloc() override;
  const std::shared_ptr<ErrorRepository>& errorRepository() const { return errors_; }

 protected:
  void onEvent(const Event& event) override;

 private:
  void loadErrors();
  std::shared_ptr<ErrorRepository> errors_;
};

// The price map of a device over the faults read: the device's first entry per fault,
// else one offered at no price. Entries for faults no longer in the catalogue drop out.
std::vector<DevicePriceEntry> devicePriceMap(const std::vector<Error>& errors,
                                             const std::optional<Device>& device);

}  // namespace korvanto
