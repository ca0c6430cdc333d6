/*
 * Converts an offer between its stored JSON and its fields, with colours as text on one side and
 * numbers on the other.
 */
#include "packages/offer_repository/entities/offer_entity.h"

#include "core/store_context.h"
#include "core/utils/color_strings.h"

namespace korvanto {

OfferEntity OfferEntity::fromJson(const Json& map) {
  OfferEntity e;
  e.offerName = json::reqString(map, "offerName");
  e.offerImageID = json::reqString(map, "offerImageID");
  e.line1 = json::reqString(map, "line1");
  e.line2 = json::reqString(map, "line2");
  e.line3 = json::reqString(map, "line3");
  e.color1 = stringToColor(json::reqString(map, "color1"));
  e.color2 = stringToColor(json::reqString(map, "color2"));
  e.textColor = stringToColor(json::reqString(map, "textColor"));
  e.available = json::reqBool(map, "available");
  // The id comes from the document's own key and is not written back by toJson, so callers pass it
  // separately when they update.
  e.id = json::reqString(map, "$id");
  return e;
}

Json OfferEntity::toJson() const {
  Json j = Json::object();
  j["offerName"] = offerName;
  j["offerImageID"] = offerImageID;
  j["line1"] = line1;
  j["line2"] = line2;
  j["line3"] = line3;
  j["color1"] = colorToHex(color1);
  j["color2"] = colorToHex(color2);
  j["textColor"] = colorToHex(textColor);
  j["available"] = available;
  // Written from the current store context, not from the entity, and not read back.
  j["storeID"] = StoreContext::storeId();
  return j;
}

}  // namespace korvanto
