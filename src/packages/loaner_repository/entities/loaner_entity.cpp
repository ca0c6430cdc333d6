#include "packages/loaner_repository/entities/loaner_entity.h"

#include "core/record_json.h"
#include "core/store_context.h"

namespace korvanto {
LoanerEntity LoanerEntity::fromJson(const Json& map) {
  json::requireObject(map);
  LoanerEntity l;
  l.name = json::reqString(map, "name");
  l.group = json::reqString(map, "group");
  l.manufacturer = json::reqString(map, "manufacturer");
  l.modell = json::reqString(map, "modell");
  l.deviceId = json::optString(map, "deviceId");
  l.imei = json::reqString(map, "imei");
  l.jobID = json::optString(map, "jobID");
  l.connectedJob = json::optString(map, "connectedJob");
  l.issued = json::reqBool(map, "issued");
  auto historie = map.find("historie");
  if (historie != map.end() && !historie->is_null())
    l.historie = json::nestedList<JobHistorie>(*historie, "historie", JobHistorie::fromJson);
  l.id = json::stringOr(map, "$id", "");
  l.updatedAt = json::dateOrNow(map, "$updatedAt");
  l.createdAt = json::dateOrNow(map, "$createdAt");
  return l;
}

Json LoanerEntity::toJson() const {
  Json j = Json::object();
  j["name"] = name;
  j["group"] = group;
  j["manufacturer"] = manufacturer;
  j["modell"] = modell;
  j["deviceId"] = json::orNull(deviceId);
  j["imei"] = imei;
  j["jobID"] = json::orNull(jobID);
  j["connectedJob"] = json::orNull(connectedJob);
  j["issued"] = issued;
  j["storeID"] = StoreContext::storeId();
  if (historie) {
    Json entries = Json::array();
    for (const auto& h : *historie) entries.push_back(json::encodeText(h.toJson()));
    j["historie"] = entries;
  } else {
    j["historie"] = nullptr;
  }
  return j;
}

}  // namespace korvanto
