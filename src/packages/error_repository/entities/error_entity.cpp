#include "packages/error_repository/entities/error_entity.h"

#include "core/store_context.h"

namespace korvanto {
namespace {

// Fault documents of older versions may lack their dates; they must still read.
DateTime dateOrNow(const Json& map, const char* key) {
  auto it = map.find(key);
  if (it != map.end() && it->is_string()) {
    if (auto d = DateTime::tryParse(it->get<std::string>())) return *d;
  }
  return DateTime::now();
}

}  // namespace

ErrorEntity ErrorEntity::fromJson(const Json& map) {
  json::requireObject(map);
  ErrorEntity e;
  e.index = json::reqInt(map, "index");
  e.name = json::reqString(map, "name");
  e.timesUsed = json::intOr(map, "timesUsed", 0);
  e.id = json::reqString(map, "$id");
  e.updatedAt = dateOrNow(map, "$updatedAt");
  e.createdAt = dateOrNow(map, "$createdAt");
  return e;
}

Json ErrorEntity::toJson(ErrorJsonOptions options) const {
  Json j = Json::object();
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
