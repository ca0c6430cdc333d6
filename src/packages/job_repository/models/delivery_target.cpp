#include "packages/job_repository/models/delivery_target.h"

namespace korvanto {

DeliveryTarget DeliveryTarget::fromJson(const Json& map) {
  DeliveryTarget t;
  t.firm = json::reqString(map, "firm");
  t.partner = json::optString(map, "partner");
  t.street = json::reqString(map, "street");
  t.plzCity = json::reqString(map, "plzCity");
  t.id = json::reqString(map, "$id");
  return t;
}

Json DeliveryTarget::toJson(bool upload) const {
  Json j = Json::object();
  j["firm"] = firm;
  j["partner"] = partner ? Json(*partner) : Json(nullptr);
  j["street"] = street;
  j["plzCity"] = plzCity;
  if (!upload) j["$id"] = id;
  return j;
}

DeliveryTarget DeliveryTarget::copyWith(const std::optional<std::string>& newId) const {
  DeliveryTarget t = *this;
  if (newId) t.id = *newId;
  return t;
}

std::string DeliveryTarget::toString() const {
  std::string s = firm;
  if (partner && !partner->empty()) s += "   " + *partner;
  return s + "   " + street + " " + plzCity;
}

}  // namespace korvanto
