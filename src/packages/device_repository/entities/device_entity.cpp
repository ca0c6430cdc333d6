/*
 * Converts a stored device document into a typed record and back, and builds two display texts
 * from the record. Reading checks the form of each field, and a list of another form ends in a
 * TypeError. Writing leaves out the id and both dates, which fromJson takes from the document, and
 * adds the store id of the current StoreContext, which the record itself does not hold.
 */
#include "packages/device_repository/entities/device_entity.h"

#include <QString>

#include "core/record_json.h"
#include "core/store_context.h"
#include "core/utils/device_name.h"

namespace korvanto {

std::string DeviceFields::toString() const {
  return group + "   " + makerAndModel(manufacturer, modell);
}

std::string DeviceFields::tagsAsCommaList() const {
  std::string out;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (i > 0) out += ", ";
    out += tags[i];
  }
  return out;
}

DeviceEntity DeviceEntity::fromJson(const Json& map) {
  json::requireObject(map);
  DeviceEntity e;
  e.group = json::reqString(map, "group");
  e.manufacturer = json::reqString(map, "manufacturer");
  e.modell = json::reqString(map, "modell");
  // A missing or null list leaves errorPrices unset, an empty array gives an empty list; toJson
  // keeps the two apart as null and [].
  if (auto it = map.find("errorPrices"); it != map.end() && !it->is_null()) {
    if (!it->is_array()) throw TypeError("Feld \"errorPrices\": Liste erwartet");
    std::vector<ErrorPrice> prices;
    for (const auto& element : *it) {
      if (!element.is_string()) throw TypeError("Feld \"errorPrices\": Text erwartet");
      prices.push_back(ErrorPrice::fromJson(json::decodeText(element.get<std::string>())));
    }
    e.errorPrices = std::move(prices);
  }
  e.tags = json::optTextList(map, "tags").value_or(std::vector<std::string>{});
  e.id = json::reqString(map, "$id");
  e.updatedAt = json::reqDate(map, "$updatedAt");
  e.createdAt = json::reqDate(map, "$createdAt");
  return e;
}

Json DeviceEntity::toJson() const {
  Json j = Json::object();
  j["group"] = QString::fromStdString(group).trimmed().toStdString();
  j["manufacturer"] = manufacturer;
  j["modell"] = modell;
  if (errorPrices) {
    Json prices = Json::array();
    for (const auto& p : *errorPrices) {
      // An offered fault without a price says nothing; it is not kept.
      bool priced = p.repairPrice && *p.repairPrice != 0;
      // A switched-off entry stays even without a price, since it alone marks the fault as not
      // offered. So enabled with 49.9 is kept, enabled with 0 or no price is dropped.
      if (!p.enabled || priced) prices.push_back(json::encodeText(p.toJson()));
    }
    j["errorPrices"] = std::move(prices);
  } else {
    j["errorPrices"] = nullptr;
  }
  j["tags"] = tags;
  j["storeID"] = StoreContext::storeId();
  return j;
}

}  // namespace korvanto
