#include "packages/part_repository/entities/part_entity.h"

#include "core/number_text.h"
#include "core/record_json.h"

namespace korvanto {
namespace {

std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Older dialogs stored products without a price (null); such a product must stay
// readable, so a missing price reads as 0. A price written as text is accepted.
double readPrice(const Json& map) {
  auto it = map.find("price");
  if (it == map.end() || it->is_null()) return 0.0;
  if (it->is_number()) return it->get<double>();
  if (it->is_string()) {
    if (auto v = num::parseDecimal(it->get<std::string>())) return *v;
  }
  throw TypeError("Feld \"price\": Zahl erwartet");
}

}  // namespace

PartEntity PartEntity::fromJson(const Json& map, const std::vector<Tax>& taxes) {
  json::requireObject(map);
  PartEntity p;
  p.devices = json::optTextList(map, "devices").value_or(std::vector<std::string>{});
  p.partNumber = trimmed(json::reqString(map, "partNumber"));
  p.name = json::reqString(map, "name");
  p.description = json::stringOr(map, "description", "");
  p.storage = json::stringOr(map, "storage", "");
  p.ekPrice = json::optDouble(map, "ekPrice");
  p.price = readPrice(map);
  p.quality = json::stringOr(map, "quality", "");
  p.service = json::boolOr(map, "service", false);
  p.enableTime = json::boolOr(map, "enableTime", false);
  p.priceBruttoB2C = json::doubleOr(map, "priceBruttoB2C", 0.0);
  p.priceNettoB2B = json::doubleOr(map, "priiceNettoB2B", 0.0);
  if (auto taxId = json::optString(map, "tax"); taxId && !taxId->empty()) {
    for (const auto& t : taxes) {
      if (t.id == *taxId) {
        p.tax = t;
        break;
      }
    }
    if (!p.tax) p.unknownTaxId = taxId;
  }
  p.useSerial = json::boolOr(map, "useSerial", true);
  p.warnAt = json::intOr(map, "warnAt", 1);
  p.availableCount = json::reqInt(map, "availableCount");
  p.partStatus = partAvailabilityStatusAt(json::reqInt(map, "partStatus"));
  p.id = json::reqString(map, "$id");
  return p;
}

Json PartEntity::toJson() const {
  Json j = Json::object();
  j["devices"] = devices;
  j["partNumber"] = trimmed(partNumber);
  j["name"] = name;
  j["description"] = description;
  j["storage"] = storage;
  j["ekPrice"] = json::orNull(ekPrice);
  j["price"] = price;
  j["quality"] = quality;
  j["service"] = service;
  j["enableTime"] = enableTime;
  j["priceBruttoB2C"] = priceBruttoB2C;
  j["priiceNettoB2B"] = priceNettoB2B;
  j["tax"] = tax ? Json(tax->id) : unknownTaxId ? Json(*unknownTaxId) : Json(nullptr);
  j["useSerial"] = useSerial;
  j["warnAt"] = service ? 0 : warnAt;
  j["availableCount"] = service ? 1 : availableCount;
  j["partStatus"] = service ? 0 : indexOf(partStatus);
  return j;
}

}  // namespace korvanto
