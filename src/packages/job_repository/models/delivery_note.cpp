#include "packages/job_repository/models/delivery_note.h"

namespace korvanto {

DeliveryNote DeliveryNote::fromJson(const Json& map, std::string freetext) {
  DeliveryNote n;
  auto it = map.find("target");
  if (it == map.end() || it->is_null()) {
    n.target.firm = json::reqString(map, "firm");
    n.target.partner = json::optString(map, "partner");
    n.target.street = json::reqString(map, "street");
    n.target.plzCity = json::reqString(map, "plzCity");
  } else {
    if (!it->is_string()) throw TypeError("Feld \"target\": Text erwartet");
    n.target = DeliveryTarget::fromJson(json::decodeText(it->get<std::string>()));
  }
  n.goal = json::reqString(map, "goal");
  n.deliveryNoteFreetext = std::move(freetext);
  return n;
}

Json DeliveryNote::toJson() const {
  Json j = Json::object();
  j["target"] = json::encodeText(target.toJson(/*upload=*/false));
  j["goal"] = goal;
  return j;
}

DeliveryNote DeliveryNote::copyWith(const std::optional<DeliveryTarget>& newTarget) const {
  DeliveryNote n = *this;
  if (newTarget) n.target = *newTarget;
  return n;
}

}  // namespace korvanto
