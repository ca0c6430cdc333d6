#pragma once
// The maintenance contracts that bring customers' devices back at a fixed cycle.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/utils/save_csv_file.h"
#include "packages/maintenance_repository/models/maintenance.h"
#include "packages/repository_frame/repository_frame.h"

namespace korvanto {

// A hundred years: keeps every date sum in range.
inline constexpr long long kMaxMaintenanceCycleDays = 36500;

// Throws a German error for a negative or too long cycle.
void checkMaintenanceCycle(long long days);

class MaintenanceRepository {
 public:
  virtual ~MaintenanceRepository() = default;
  // The soonest due first.
  virtual PagedResult<Maintenance> listMaintenances(long long offset) = 0;
  virtual PagedResult<Maintenance> queryMaintenances(const std::string& searchText,
                                                     long long offset) = 0;
  virtual std::vector<Maintenance> listAllMaintenances() = 0;
  virtual std::vector<CsvRow> generateCsvRows() = 0;
  [[nodiscard]] virtual frame::StreamSubscription maintenance(
      std::function<void(std::optional<Maintenance>)> listener) = 0;
  virtual Maintenance getMaintenanceById(const std::string& id) = 0;
  // Cycles outside 0 … kMaxMaintenanceCycleDays are refused with a German error.
  virtual Maintenance createMaintenance(const Maintenance& maintenance) = 0;
  // With `base` (the contract as the editor read it) only the keys the editor changed
  // are written, so dates moved meanwhile by a job carried out stay; a key changed
  // meanwhile to another value as well throws frame::ChangedElsewhere (nothing written).
  virtual Maintenance updateMaintenance(const Maintenance& maintenance,
                                        const std::optional<Maintenance>& base = std::nullopt) = 0;
  virtual void deleteMaintenance(const Maintenance& maintenance) = 0;
  // Carried out now: the next due date is one cycle from now.
  virtual void executedMaintenance(const std::string& maintenanceId) = 0;
};

}  // namespace korvanto
