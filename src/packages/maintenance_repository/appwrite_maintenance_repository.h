#pragma once
#include "packages/maintenance_repository/maintenance_repo.h"
#include "platform/backend/backend.h"

namespace korvanto {

// Maintenance contracts in the shop's database.
class AppwriteMaintenanceRepository : public MaintenanceRepository {
 public:
  AppwriteMaintenanceRepository(backend::Databases databases = backend::Databases(),
                                backend::Realtime realtime = backend::Realtime())
      : databases_(std::move(databases)), realtime_(std::move(realtime)) {}

  PagedResult<Maintenance> listMaintenances(long long offset) override;
  PagedResult<Maintenance> queryMaintenances(const std::string& searchText,
                                             long long offset) override;
  std::vector<Maintenance> listAllMaintenances() override;
  std::vector<CsvRow> generateCsvRows() override;
  void maintenance(std::function<void(std::optional<Maintenance>)> listener) override;
  void cancelSubscription() override;
  Maintenance getMaintenanceById(const std::string& id) override;
  Maintenance createMaintenance(const Maintenance& maintenance) override;
  Maintenance updateMaintenance(const Maintenance& maintenance) override;
  void deleteMaintenance(const Maintenance& maintenance) override;
  void executedMaintenance(const std::string& maintenanceId) override;

 private:
  backend::Databases databases_;
  backend::Realtime realtime_;
  frame::SubscriptionSlot subscription_;
};

}  // namespace korvanto
