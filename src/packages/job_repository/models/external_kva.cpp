#include "packages/job_repository/models/external_kva.h"

namespace korvanto {

ExternalKVA ExternalKVA::fromJson(const Json& map) {
  ExternalKVA k;
  k.price = json::reqDouble(map, "price");
  k.description = json::reqString(map, "description");
  k.email = json::reqString(map, "email");
  k.phonenNumber = json::optString(map, "phonenNumber");
  k.accepted = json::optBool(map, "accepted");
  k.netto = json::boolOr(map, "netto", true);
  k.jobID = json::reqString(map, "jobID");
  k.version = json::intOr(map, "version", 0);
  k.id = json::reqString(map, "$id");
  return k;
}

Json ExternalKVA::toJson(bool upload) const {
  Json j = Json::object();
  j["price"] = price;
  j["description"] = description;
  j["email"] = email;
  j["phonenNumber"] = phonenNumber ? Json(*phonenNumber) : Json(nullptr);
  j["accepted"] = accepted ? Json(*accepted) : Json(nullptr);
  j["netto"] = netto;
  j["version"] = version;
  j["jobID"] = jobID;
  if (!upload) j["$id"] = id;
  return j;
}

ExternalKVA ExternalKVA::copyWith(std::optional<bool> newAccepted) const {
  ExternalKVA k = *this;
  k.accepted = newAccepted;
  return k;
}

}  // namespace korvanto
