#pragma once
// One line of an invoice; the same class is stored and shown.
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "packages/part_repository/models/part.h"

namespace korvanto {

struct InvoicePosition {
  // The stock product the line was taken from; not written, read when a stored
  // line carries it ("product").
  std::optional<Part> product;
  std::vector<std::string> partId;  // ids of the individual pieces sold
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> partNumber;  // stored as "pN"
  long long number = 0;
  double count = 0;
  std::optional<double> b2b;  // net unit price
  std::optional<double> b2c;  // gross unit price
  std::optional<double> tax;  // percent
  // The price the customer was quoted for the line (a job's or its estimate's), as it was
  // quoted: that price rules, the other is worked out from it (withQuotedPrices), and
  // either kind of invoice totals it alike. Stored as "quote": "gross" or "net" when set.
  enum class Quote { none, gross, net };
  Quote quote = Quote::none;

  // The one rate every sum, stored line and accounting-service line uses: the
  // line's own rate, else its product's, else 19.
  double rate() const;
  // A free line typed with only one of its prices gets the other worked out from it and
  // its rate, to the cent, so that switching the invoice's kind loses no price. A line
  // of a product keeps both prices as they are.
  InvoicePosition withBothPrices() const;

  // "number" and "count" required; missing prices and rate read as 0.
  static InvoicePosition fromJson(const Json& map);
  // "partId" to "tax"; "tax" holds rate(); "quote" only when set.
  Json toJson() const;

  bool operator==(const InvoicePosition&) const = default;
};

}  // namespace korvanto
