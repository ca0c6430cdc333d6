#pragma once
// One value-added-tax rate of the shop; products and invoice lines refer to it.
#include <string>

#include "core/json.h"

namespace korvanto {

struct Tax {
  double tax = 0;  // percent, e.g. 19.0
  std::string id;  // "" until stored

  // "tax" required (an integer number reads as decimal), "$id" required.
  static Tax fromJson(const Json& map);
  // "tax", "storeID" (current store); never the id.
  Json toJson() const;

  bool operator==(const Tax&) const = default;
};

// The event of every screen container that needs the shop's rates first (product
// list, invoice editor): one type, as both pages can meet in one translation unit.
struct LoadTaxes {};

}  // namespace korvanto
