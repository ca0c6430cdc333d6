/*
 * Translates a storage place between its stored JSON and the entity, where fromJson reads the
 * system keys and toJson leaves them out.
 */
#include "packages/storage_place_repository/entities/storage_place_entity.h"

#include "core/record_json.h"
#include "core/store_context.h"

namespace korvanto {

StoragePlaceEntity StoragePlaceEntity::fromJson(const Json& map) {
  json::requireObject(map);
  StoragePlaceEntity s;
  s.index = json::reqInt(map, "index");
  s.name = json::reqString(map, "name");
  s.connectedJob = json::optString(map, "connectedJob");
  s.jobID = json::optString(map, "jobID");
  s.allowedGroups = json::reqStringList(map, "allowedGroups");
  s.branchID = json::stringOr(map, "branchID", "");
  s.id = json::reqString(map, "$id");
  s.updatedAt = json::reqDate(map, "$updatedAt");
  s.createdAt = json::reqDate(map, "$createdAt");
  return s;
}

Json StoragePlaceEntity::toJson() const {
  Json j = Json::object();
  j["index"] = index;
  j["name"] = name;
  j["connectedJob"] = json::orNull(connectedJob);
  j["jobID"] = json::orNull(jobID);
  j["allowedGroups"] = allowedGroups;
  // Comes from the open shop, not from the record, so StoreContext must be set before a place is
  // written.
  j["storeID"] = StoreContext::storeId();
  j["branchID"] = branchID.value_or("");
  // Derived on each write, so the group search can find unrestricted places with a plain equality
  // filter.
  j["allGroups"] = allowedGroups.empty();
  return j;
}

}  // namespace korvanto
