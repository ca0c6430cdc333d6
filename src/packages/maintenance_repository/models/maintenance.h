#pragma once
// A maintenance contract as the screens use it.
#include <optional>
#include <string>
#include <vector>

#include "core/patch.h"
#include "core/utils/save_csv_file.h"
#include "packages/maintenance_repository/entities/maintenance_entity.h"

namespace korvanto {

struct MaintenanceChanges {
  Patch<Device> device{};  // can be cleared
  std::optional<DateTime> lastMaintenance{};
  std::optional<DateTime> nextMaintenance{};
};

struct Maintenance : MaintenanceFields {
  static Maintenance fromEntity(const MaintenanceEntity& e) {
    return Maintenance{static_cast<const MaintenanceFields&>(e)};
  }
  // Hands over the device too; the stored form never writes it.
  MaintenanceEntity toEntity() const {
    return MaintenanceEntity{static_cast<const MaintenanceFields&>(*this)};
  }
  Maintenance copyWith(const MaintenanceChanges& c) const {
    Maintenance m = *this;
    m.device = c.device.apply(device);
    m.lastMaintenance = keepOr(c.lastMaintenance, lastMaintenance);
    m.nextMaintenance = keepOr(c.nextMaintenance, nextMaintenance);
    return m;
  }
  // Start as ISO text, a blank, the IMEI.
  std::string toString() const { return start.toIso8601String() + " " + imei; }

  // Header row ("wartung-...") and one row per contract.
  static std::vector<CsvRow> toCsvRows(const std::vector<Maintenance>& contracts);

  bool operator==(const Maintenance&) const = default;
};

}  // namespace korvanto
