#pragma once
// One option of a cost estimate: a description, a price, the regular price if booked
// on its own, and whether the customer chose it. Editing state (text fields, focus)
// belongs to the dialog that edits the options, not to the record.
#include <optional>
#include <string>

#include "core/json.h"

namespace korvanto {

struct OptionalPosition {
  std::string d;            // description
  double p = 0;             // price, may be negative
  std::optional<double> r;  // regular price
  bool s = false;           // chosen by the customer

  // "d" and "p" required, "r" optional, "s" false when missing.
  static OptionalPosition fromJson(const Json& map);
  // "d", "p", "r" (null when none), "s".
  Json toJson() const;

  // The editor texts: two decimals with a decimal comma (12.5 -> "12,50"); the
  // regular price is empty when there is none.
  std::string priceText() const;
  std::string regularPriceText() const;
  // An option taken from the editor texts: an unreadable price is 0, an unreadable
  // regular price none; the choice is reset.
  static OptionalPosition fromEditorTexts(const std::string& description, const std::string& price,
                                          const std::string& regularPrice);

  bool operator==(const OptionalPosition&) const = default;
};

}  // namespace korvanto
