#pragma once
// The device catalogue of the shop and its manufacturers (one document per name in use).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/utils/save_csv_file.h"
#include "packages/device_repository/models/device.h"
#include "packages/device_repository/models/manufacturer.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/status_repository/models/status.h"

namespace korvanto {

// The whole catalogue as the kiosk loads it at once.
struct DeviceCatalogue {
  std::vector<Device> devices;
  std::vector<Manufacturer> manufacturers;
  std::optional<Status>
      kioskStatus;  // the status kiosk jobs receive; absent when the shop has no status
};

class DeviceRepository {
 public:
  virtual ~DeviceRepository() = default;
  virtual PagedResult<Device> listDevices(long long offset) = 0;
  // Words over group, manufacturer and model.
  virtual PagedResult<Device> queryDevices(const std::string& searchText, long long offset = 0) = 0;
  virtual std::vector<Device> listAllDevices() = 0;
  virtual Device getDeviceById(const std::string& id) = 0;
  // The devices that can be read, in the order of the ids; the others are logged.
  virtual std::vector<Device> listDevicesById(const std::vector<std::string>& ids) = 0;
  // Each change of the collection; an empty element when the document cannot be read.
  // The listener runs on the backend's dispatcher thread.
  [[nodiscard]] virtual frame::StreamSubscription device(
      std::function<void(std::optional<Device>)> listener) = 0;
  virtual std::vector<Manufacturer> listAllManufacturers() = 0;
  virtual Manufacturer updateManufacturer(const Manufacturer& manufacturer) = 0;
  // Writes the logo link alone (empty: none); the counter stays as the job saves keep it.
  virtual Manufacturer updateManufacturerImage(const std::string& id,
                                               const std::optional<std::string>& imageUrl) = 0;
  virtual std::optional<Manufacturer> getMostUsedManufacturer() = 0;
  // Device rows with one price column per fault of the catalogue.
  virtual std::vector<CsvRow> generateCsvRows() = 0;
  // Through the shop data service, in one transfer file.
  virtual DeviceCatalogue listAllDevicesAndManufacturers() = 0;
  // The distinct groups, optionally only those containing query.
  virtual std::vector<std::string> listDeviceGroups(
      const std::optional<std::string>& query = std::nullopt) = 0;
  // The device first; then the manufacturer when new (a refused device adds none). The
  // created device is also left in the cache under "createdDevice".
  virtual Device createDevice(const Device& device) = 0;
  // With previous (the device as the editor opened it) only what the editor changed is
  // written (frame::ChangedElsewhere when that was changed meanwhile too).
  // The device first; then, with previous given and another manufacturer, the new
  // manufacturer is created when missing and the old one removed when no device
  // carries it any more.
  virtual Device updateDevice(const Device& device,
                              const std::optional<Device>& previous = std::nullopt) = 0;
  // The device first; then the manufacturer when no device carries it any more.
  virtual void deleteDevice(const Device& device) = 0;
  virtual void checkAndCreateManufacturer(const std::string& name) = 0;
  virtual void checkAndDeleteManufacturer(const std::string& name) = 0;
  virtual Manufacturer checkAndGetManufacturerByName(const std::string& name) = 0;
  // Adds step to the manufacturer's counter (creating the manufacturer when missing);
  // a result below 0 is not written.
  virtual void incrementManufacturerCount(const std::string& name, long long step = 1) = 0;
};

}  // namespace korvanto
