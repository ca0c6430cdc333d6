/*
 * Turns a staff account into its JSON record and back, using the same seven keys in both
 * directions, so a key renamed in one method must be renamed in the other.
 */
#include "packages/worker_repository/entities/worker_entity.h"

namespace korvanto {

WorkerEntity WorkerEntity::fromJson(const Json& map) {
  WorkerEntity w;
  w.firstName = json::reqString(map, "firstName");
  w.lastName = json::reqString(map, "lastName");
  w.email = json::reqString(map, "email");
  w.storeID = json::reqString(map, "storeID");
  w.admin = json::reqBool(map, "admin");
  // Keys with a dollar sign are Appwrite's own attributes.
  w.id = json::reqString(map, "$id");
  w.updatedAt = json::reqDate(map, "$updatedAt");
  return w;
}

Json WorkerEntity::toJson() const {
  Json j = Json::object();
  j["firstName"] = firstName;
  j["lastName"] = lastName;
  j["email"] = email;
  j["storeID"] = storeID;
  j["admin"] = admin;
  j["$id"] = id;
  j["$updatedAt"] = updatedAt.toIso8601String();
  return j;
}

}  // namespace korvanto
