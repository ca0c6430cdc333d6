#include "packages/kva_repository/entities/kva_entity.h"

namespace korvanto {
namespace {

OptionGroup decodeGroup(const Json& element) {
  if (!element.is_string()) throw TypeError("Feld \"optionalPositions\": Text erwartet");
  Json list = Json::parse(element.get<std::string>(), nullptr, false);
  if (!list.is_array()) throw TypeError("Feld \"optionalPositions\": Liste erwartet");
  OptionGroup group;
  for (const auto& option : list)
    group.push_back(OptionalPosition::fromJson(json::requireObject(option)));
  return group;
}

}  // namespace

KvaEntity KvaEntity::fromJson(const Json& map) {
  json::requireObject(map);
  KvaEntity e;
  e.jobId = json::reqString(map, "jobId");
  e.customerId = json::reqString(map, "customerId");
  e.jobNumber = json::reqString(map, "jobNumber");
  e.kvaPrice = json::reqDouble(map, "kvaPrice");
  e.kvaDescription = json::reqString(map, "kvaDescription");
  auto groups = map.find("optionalPositions");
  if (groups == map.end() || !groups->is_array())
    throw TypeError("Feld \"optionalPositions\": Liste erwartet");
  for (const auto& g : *groups) e.optionalPositions.push_back(decodeGroup(g));
  e.kvaNetto = json::reqBool(map, "kvaNetto");
  e.status = json::reqString(map, "Status");
  e.statusType = reqStatusType(map, "statusType");
  e.declineReason = json::optString(map, "declineReason");
  e.version = json::reqInt(map, "version");
  e.id = json::optString(map, "$id");
  e.date = json::reqDate(map, "date");
  return e;
}

Json KvaEntity::toJson() const {
  Json groups = Json::array();
  for (const auto& group : optionalPositions) {
    Json list = Json::array();
    for (const auto& option : group) list.push_back(option.toJson());
    groups.push_back(list.dump());
  }
  Json j = Json::object();
  j["jobId"] = jobId;
  j["customerId"] = customerId;
  j["jobNumber"] = jobNumber;
  j["kvaPrice"] = kvaPrice;
  j["kvaDescription"] = kvaDescription;
  j["optionalPositions"] = std::move(groups);
  j["kvaNetto"] = kvaNetto;
  j["Status"] = status;
  j["statusType"] = static_cast<int>(statusType);
  j["declineReason"] = declineReason ? Json(*declineReason) : Json(nullptr);
  j["version"] = version;
  j["date"] = date.toIso8601String();
  return j;
}

}  // namespace korvanto
