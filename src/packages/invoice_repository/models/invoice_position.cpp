#include "packages/invoice_repository/models/invoice_position.h"

#include <cmath>

#include "core/record_json.h"

namespace korvanto {

double InvoicePosition::rate() const {
  if (tax) return *tax;
  if (product && product->tax) return product->tax->tax;
  return 19.0;
}

InvoicePosition InvoicePosition::withBothPrices() const {
  InvoicePosition p = *this;
  if (product) return p;
  const auto typed = [](const std::optional<double>& price) { return price && *price != 0; };
  // In cents, so that a half cent (12,50 € net at 19 %: 14,875 €) rounds up as written.
  const double percent = 100 + rate();
  if (typed(b2c) && !typed(b2b))
    p.b2b = std::round(*b2c * 10000 / percent) / 100;
  else if (typed(b2b) && !typed(b2c))
    p.b2c = std::round(*b2b * percent) / 100;
  return p;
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
  const std::string quote = json::stringOr(map, "quote", "");
  p.quote = quote == "gross" ? Quote::gross : quote == "net" ? Quote::net : Quote::none;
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
  if (quote != Quote::none) j["quote"] = quote == Quote::gross ? "gross" : "net";
  return j;
}

}  // namespace korvanto
