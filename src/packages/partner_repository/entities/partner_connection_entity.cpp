#include "packages/partner_repository/entities/partner_connection_entity.h"

namespace korvanto {

PartnerConnectionEntity PartnerConnectionEntity::fromJson(const Json& map) {
  json::requireObject(map);
  PartnerConnectionEntity e;
  auto useCase = json::optString(map, "useCase");
  bool known = false;
  for (const auto& c : PartnerConfiguration::all()) {
    if (useCase && c.useCase == *useCase) {
      e.configuration = c;
      known = true;
      break;
    }
  }
  if (!known)
    throw TypeError("Keine abgeschlossene Partnerverbindung: " +
                    useCase.value_or("ohne Verwendung"));
  e.userId = json::stringOr(map, "userId", kPartnerUserPending);
  e.accessToken = json::reqString(map, "accessToken");
  e.accessDies = json::reqDate(map, "accessDies");
  e.refreshToken = json::reqString(map, "refreshToken");
  e.refreshDies = json::reqDate(map, "refreshDies");
  e.id = json::reqString(map, "$id");
  return e;
}

Json PartnerConnectionEntity::toJson() const {
  Json j = Json::object();
  j["useCase"] = configuration.useCase;
  j["userId"] = userId;
  j["accessToken"] = accessToken;
  j["accessDies"] = accessDies.toIso8601String();
  j["refreshToken"] = refreshToken;
  j["refreshDies"] = refreshDies.toIso8601String();
  j["id"] = id;
  return j;
}

}  // namespace korvanto
