#include "packages/invoice_repository/models/invoice_position.h"

#include "core/record_json.h"

namespace korvanto {

double InvoicePosition::rate() const {
  if (tax) return *tax;
  if (product && product->tax) return product->tax->tax;
  return 19.0;
}

InvoicePosition InvoicePosition::fromJson(const Json& map) {
  json::requireObject(map);
  InvoicePosition p;
  auto product = map.find("product");
  if (product != map.end() && !product->is_null())
    p.product = Part::fromEntity(PartEntity::fromJson(json::decodeTextOrMap(*product)));
  p.partId = json::optTextList(map, "partId").value_or(std::vector<std::string>{});
  p.name = json::optString(map, "name");
  p.description = json::optString(map, "description");
  p.partNumber = json::optString(map, "pN");
  p.number = json::reqInt(map, "number");
  p.count = json::reqDouble(map, "count");
  p.b2b = json::doubleOr(map, "b2b", 0.0);
  p.b2c = json::doubleOr(map, "b2c", 0.0);
  p.tax = json::doubleOr(map, "tax", 0.0);
  return p;
}

Json InvoicePosition::toJson() const {
  Json j = Json::object();
  j["partId"] = partId;
  j["name"] = json::orNull(name);
  j["description"] = json::orNull(description);
  j["pN"] = json::orNull(partNumber);
  j["number"] = number;
  j["count"] = count;
  j["b2b"] = json::orNull(b2b);
  j["b2c"] = json::orNull(b2c);
  j["tax"] = rate();
  return j;
}

}  // namespace korvanto
