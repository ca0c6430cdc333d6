/*
 * Translates a condition between stored JSON and entity. Reading demands all five keys, while
 * writing leaves out the id and both dates and adds the current store's id.
 */
#include "packages/condition_repository/entities/condition_entity.h"

#include "core/store_context.h"

namespace korvanto {

ConditionEntity ConditionEntity::fromJson(const Json& map) {
  ConditionEntity e;
  e.index = json::reqInt(map, "index");
  e.name = json::reqString(map, "name");
  e.id = json::reqString(map, "$id");
  e.updatedAt = json::reqDate(map, "$updatedAt");
  e.createdAt = json::reqDate(map, "$createdAt");
  return e;
}

Json ConditionEntity::toJson() const {
  Json j = Json::object();
  j["index"] = index;
  j["name"] = name;
  j["storeID"] = StoreContext::storeId();
  return j;
}

}  // namespace korvanto
