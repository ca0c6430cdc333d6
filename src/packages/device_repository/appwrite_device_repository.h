#pragma once
#include <memory>

#include "packages/device_repository/device_repo.h"
#include "platform/backend/backend.h"

namespace korvanto {

// Devices and manufacturers in the shop's database.
class AppwriteDeviceRepository : public DeviceRepository {
 public:
  explicit AppwriteDeviceRepository(const std::shared_ptr<backend::BackendClient>& client)
      : client_(client),
        databases_(client),
        functions_(client),
        storage_(client),
        realtime_(client) {}

  PagedResult<Device> listDevices(long long offset) override;
  PagedResult<Device> queryDevices(const std::string& searchText, long long offset = 0) override;
  std::vector<Device> listAllDevices() override;
  Device getDeviceById(const std::string& id) override;
  std::vector<Device> listDevicesById(const std::vector<std::string>& ids) override;
  frame::StreamSubscription device(std::function<void(std::optional<Device>)> listener) override;
  std::vector<Manufacturer> listAllManufacturers() override;
  Manufacturer updateManufacturer(const Manufacturer& manufacturer) override;
  Manufacturer updateManufacturerImage(const std::string& id,
                                       const std::optional<std::string>& imageUrl) override;
  std::optional<Manufacturer> getMostUsedManufacturer() override;
  std::vector<CsvRow> generateCsvRows() override;
  DeviceCatalogue listAllDevicesAndManufacturers() override;
  std::vector<std::string> listDeviceGroups(
      const std::optional<std::string>& query = std::nullopt) override;
  Device createDevice(const Device& device) override;
  Device updateDevice(const Device& device,
                      const std::optional<Device>& previous = std::nullopt) override;
  void deleteDevice(const Device& device) override;
  void checkAndCreateManufacturer(const std::string& name) override;
  void checkAndDeleteManufacturer(const std::string& name) override;
  Manufacturer checkAndGetManufacturerByName(const std::string& name) override;
  void incrementManufacturerCount(const std::string& name, long long step = 1) override;

 private:
  // Deletes the manufacturer's document when at most carriedBy devices carry the name.
  void deleteManufacturerIfUnused(const std::string& name, long long carriedBy = 0);
  std::shared_ptr<backend::BackendClient> client_;  // for the fault repository of the CSV rows
  backend::Databases databases_;
  backend::Functions functions_;
  backend::Storage storage_;
  backend::Realtime realtime_;
};

}  // namespace korvanto
