#include "packages/part_repository/models/tax.h"

#include "core/store_context.h"

namespace korvanto {

Tax Tax::fromJson(const Json& map) {
  Tax t;
  t.tax = json::reqDouble(map, "tax");
  t.id = json::reqString(map, "$id");
  return t;
}

Json Tax::toJson() const {
  Json j = Json::object();
  j["tax"] = tax;
  j["storeID"] = StoreContext::storeId();
  return j;
}

}  // namespace korvanto
