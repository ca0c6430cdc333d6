#pragma once
// A maintenance contract (Wartung) that brings a customer's device back at a fixed
// cycle, as stored.
#include <optional>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/json.h"
#include "packages/device_repository/models/device.h"
#include "packages/maintenance_repository/models/maintenance_history.h"

namespace korvanto {

struct MaintenanceFields {
  std::optional<Device> device;  // for the screens only; never stored or read
  std::string customerSummary;
  std::string deviceSummary;
  std::string customerID;  // stored as "CustomerID"
  std::string deviceID;
  std::string imei;
  DateTime start;
  DateTime nextMaintenance;  // stored as "nextMaintenanceDate"
  DateTime lastMaintenance;  // stored as "lastMaintenanceDate"
  long long repeatTime = 1;  // days
  bool notifyCustomer = false;
  std::vector<MaintenanceHistory> history;
  std::string id;

  bool operator==(const MaintenanceFields&) const = default;
};

struct MaintenanceEntity : MaintenanceFields {
  // A missing or unreadable due date is computed from start and cycle at the time of
  // reading; a stored one always wins. "repeatTime" may be any number (truncated).
  static MaintenanceEntity fromJson(const Json& map);
  // "repeatTime" is written with a fraction (365.0); "storeID" from the current store.
  Json toJson() const;

  bool operator==(const MaintenanceEntity&) const = default;
};

}  // namespace korvanto
