/*
 * Reads and writes manufacturer documents and makes changed copies of a record. The id is read
 * from the document but not written by toJson, so whoever saves a record must name the document
 * separately. copyWith leaves the original untouched and carries name and id over unchanged.
 */
#include "packages/device_repository/models/manufacturer.h"

#include "core/patch.h"

namespace korvanto {

Manufacturer Manufacturer::fromJson(const Json& map) {
  Manufacturer m;
  m.manufacturer = json::reqString(map, "manufacturer");
  m.imageUrl = json::optString(map, "imageUrl");
  m.timesUsed = json::intOr(map, "timesUsed", 0);
  m.id = json::reqString(map, "$id");
  return m;
}

Json Manufacturer::toJson() const {
  Json j = Json::object();
  j["manufacturer"] = manufacturer;
  j["imageUrl"] = imageUrl && !imageUrl->empty() ? Json(*imageUrl) : Json(nullptr);
  j["timesUsed"] = timesUsed;
  return j;
}

Manufacturer Manufacturer::copyWith(const ManufacturerChanges& c) const {
  Manufacturer out = *this;
  if (c.imageUrl) out.imageUrl = c.imageUrl;
  out.timesUsed = keepOr(c.timesUsed, timesUsed);
  return out;
}

}  // namespace korvanto
