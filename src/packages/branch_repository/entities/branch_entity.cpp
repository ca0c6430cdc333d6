#include "packages/branch_repository/entities/branch_entity.h"

#include "core/record_json.h"
#include "core/store_context.h"

namespace korvanto {

BranchEntity BranchEntity::fromJson(const Json& map) {
  json::requireObject(map);
  BranchEntity b;
  b.number = json::reqInt(map, "number");
  b.name = json::reqString(map, "name");
  b.street = json::reqString(map, "street");
  b.plz = json::reqString(map, "plz");
  b.city = json::reqString(map, "city");
  b.email = json::reqString(map, "email");
  b.telephoneNumber = json::reqString(map, "telephoneNumber");
  b.connectedWorkers = json::optTextList(map, "connectedWorkers");
  b.branchLetter = json::optString(map, "branchLetter");
  b.id = json::reqString(map, "$id");
  b.updatedAt = json::reqDate(map, "$updatedAt");
  b.createdAt = json::reqDate(map, "$createdAt");
  return b;
}

Json BranchEntity::toJson() const {
  Json j = Json::object();
  j["number"] = number;
  j["name"] = name;
  j["street"] = street;
  j["plz"] = plz;
  j["city"] = city;
  j["email"] = email;
  j["telephoneNumber"] = telephoneNumber;
  j["connectedWorkers"] = json::orNull(connectedWorkers);
  j["branchLetter"] = branchLetter && !branchLetter->empty() ? Json(*branchLetter) : Json(nullptr);
  j["storeID"] = StoreContext::storeId();
  return j;
}

}  // namespace korvanto
