#include "packages/maintenance_repository/entities/maintenance_entity.h"

#include <cmath>

#include "core/record_json.h"
#include "core/store_context.h"
#include "packages/maintenance_repository/utils/calculate_next_maintenance_date.h"

namespace korvanto {
namespace {

long long readDays(const Json& map) {
  const double days = json::reqDouble(map, "repeatTime");
  // far beyond any cycle; keeps the conversion defined
  if (!std::isfinite(days) || std::fabs(days) > 1e12)
    throw TypeError("Feld \"repeatTime\": gültige Anzahl Tage erwartet");
  return static_cast<long long>(std::trunc(days));
}

}  // namespace

MaintenanceEntity MaintenanceEntity::fromJson(const Json& map) {
  json::requireObject(map);
  MaintenanceEntity m;
  m.customerID = json::reqString(map, "CustomerID");
  m.deviceID = json::reqString(map, "deviceID");
  m.customerSummary = json::stringOr(map, "customerSummary", "");
  m.deviceSummary = json::stringOr(map, "deviceSummary", "");
  m.imei = json::reqString(map, "imei");
  m.start = json::reqDate(map, "start");
  m.repeatTime = readDays(map);
  m.notifyCustomer = json::boolOr(map, "notifyCustomer", false);
  auto history = map.find("history");
  if (history == map.end() || history->is_null())
    throw TypeError("Feld \"history\": Liste erwartet");
  m.history =
      json::nestedList<MaintenanceHistory>(*history, "history", MaintenanceHistory::fromJson);
  m.id = json::reqString(map, "$id");

  const DateTime now = DateTime::now();
  auto next = json::lenientDate(map, "nextMaintenanceDate");
  m.nextMaintenance = next ? *next : calculateNextMaintenanceDate(now, m.start, m.repeatTime);
  auto last = json::lenientDate(map, "lastMaintenanceDate");
  m.lastMaintenance = last ? *last : calculateLastMaintenanceDate(now, m.start, m.repeatTime);
  return m;
}

Json MaintenanceEntity::toJson() const {
  Json entries = Json::array();
  for (const auto& h : history) entries.push_back(json::encodeText(h.toJson()));
  Json j = Json::object();
  j["CustomerID"] = customerID;
  j["deviceID"] = deviceID;
  j["customerSummary"] = customerSummary;
  j["deviceSummary"] = deviceSummary;
  j["imei"] = imei;
  j["start"] = start.toIso8601String();
  j["nextMaintenanceDate"] = nextMaintenance.toIso8601String();
  j["lastMaintenanceDate"] = lastMaintenance.toIso8601String();
  j["repeatTime"] = static_cast<double>(repeatTime);
  j["notifyCustomer"] = notifyCustomer;
  j["history"] = entries;
  j["storeID"] = StoreContext::storeId();
  return j;
}

}  // namespace korvanto
