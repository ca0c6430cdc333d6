#include "packages/maintenance_repository/models/maintenance_history.h"

namespace korvanto {

MaintenanceHistory MaintenanceHistory::fromJson(const Json& map) {
  json::requireObject(map);
  return {json::reqString(map, "jobID"), json::reqDate(map, "date"),
          json::reqString(map, "message")};
}

Json MaintenanceHistory::toJson() const {
  Json j = Json::object();
  j["jobID"] = jobID;
  j["date"] = date.toIso8601String();
  j["message"] = message;
  return j;
}

}  // namespace korvanto
