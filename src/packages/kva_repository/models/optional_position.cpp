#include "packages/kva_repository/models/optional_position.h"

#include "core/number_text.h"

namespace korvanto {

OptionalPosition OptionalPosition::fromJson(const Json& map) {
  OptionalPosition o;
  o.d = json::reqString(map, "d");
  o.p = json::reqDouble(map, "p");
  o.r = json::optDouble(map, "r");
  o.s = json::boolOr(map, "s", false);
  return o;
}

Json OptionalPosition::toJson() const {
  Json j = Json::object();
  j["d"] = d;
  j["p"] = p;
  j["r"] = r ? Json(*r) : Json(nullptr);
  j["s"] = s;
  return j;
}

std::string OptionalPosition::priceText() const {
  return num::decimalComma(p);
}

std::string OptionalPosition::regularPriceText() const {
  return r ? num::decimalComma(*r) : "";
}

OptionalPosition OptionalPosition::fromEditorTexts(const std::string& description,
                                                   const std::string& price,
                                                   const std::string& regularPrice) {
  OptionalPosition o;
  o.d = description;
  o.p = num::parseDecimal(price).value_or(0.0);
  o.r = num::parseDecimal(regularPrice);
  o.s = false;
  return o;
}

}  // namespace korvanto
