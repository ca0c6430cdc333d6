/*
 * Converts faults between stored documents, records and the text a job keeps.
 */
#include "packages/error_repository/entities/error_entity.h"

#include "core/record_json.h"
#include "core/store_context.h"

namespace korvanto {
ErrorEntity ErrorEntity::fromJson(const Json& map) {
  json::requireObject(map);
  ErrorEntity e;
  e.index = json::reqInt(map, "index");
  e.name = json::reqString(map, "name");
  e.timesUsed = json::intOr(map, "timesUsed", 0);
  e.id = json::reqString(map, "$id");
  // The text from toJobText carries no dates and no counter, yet can be read back here, because
  // these fields have fallbacks.
  e.updatedAt = json::dateOrNow(map, "$updatedAt");
  e.createdAt = json::dateOrNow(map, "$createdAt");
  return e;
}

Json ErrorEntity::toJson(ErrorJsonOptions options) const {
  Json j = Json::object();
  // Keep the order of these assignments and of the optional ones below: toJobText depends on it.
  j["index"] = index;
  j["name"] = name;
  j["storeID"] = StoreContext::storeId();
  if (!options.ommitTimesUsed) j["timesUsed"] = timesUsed;
  if (options.includeId) j["$id"] = id;
  return j;
}

std::string ErrorEntity::toJobText() const {
  return json::encodeText(toJson({.includeId = true, .ommitTimesUsed = true}));
}

}  // namespace korvanto
