#include "packages/process_repository/entities/process_entity.h"

#include "core/store_context.h"

namespace korvanto {

ProcessEntity ProcessEntity::fromJson(const Json& map) {
  ProcessEntity e;
  e.index = json::reqInt(map, "index");
  e.name = json::reqString(map, "name");
  e.main = json::reqBool(map, "main");
  e.id = json::reqString(map, "$id");
  e.updatedAt = json::reqDate(map, "$updatedAt");
  e.createdAt = json::reqDate(map, "$createdAt");
  return e;
}

Json ProcessEntity::toJson() const {
  Json j = Json::object();
  j["index"] = index;
  j["name"] = name;
  j["main"] = main;
  j["storeID"] = StoreContext::storeId();
  return j;
}

}  // namespace korvanto
