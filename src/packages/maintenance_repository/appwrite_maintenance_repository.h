#pragma once
#include "packages/maintenance_repository/maintenance_repo.h"
#include "platform/backend/backend.h"

namespace korvanto {

// Maintenance contracts in the shop's database.
class AppwriteMaintenanceRepository : public MaintenanceRepository {
 public:
  explicit AppwriteMaintenanceRepository(const std::shared_ptr<backend::BackendClient>& client)
      : AppwriteMaintenanceRepository(backend::Databases(client), backend::Realtime(client)) {}
  AppwriteMaintenanceRepository(backend::Databases databases, backend::Realtime realtime)
      : databases_(std::move(databases)), realtime_(std::move(realtime)) {}

  PagedResult<Maintenance> listMaintenances(long long offset) override;
  PagedResult<Maintenance> queryMaintenances(const std::string& searchText,
                                             long long offset) override;
  std::vector<Maintenance> listAllMaintenances() override;
  std::vector<CsvRow> generateCsvRows() override;
  frame::StreamSubscription maintenance(
      std::function<void(std::optional<Maintenance>)> listener) override;
  Maintenance getMaintenanceById(const std::string& id) override;
  Maintenance createMaintenance(const Maintenance& maintenance) override;
  Maintenance updateMaintenance(const Maintenance& maintenance,
                                const std::optional<Maintenance>& base = std::nullopt) override;
  void deleteMaintenance(const Maintenance& maintenance) override;
  void executedMaintenance(const std::string& maintenanceId) override;

 private:
  backend::Databases databases_;
  backend::Realtime realtime_;
};

}  // namespace korvanto
