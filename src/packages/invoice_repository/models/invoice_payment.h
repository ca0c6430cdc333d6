#pragma once
// A payment received for an invoice (its own document, without storeID).
#include <optional>
#include <string>

#include "core/date_time.h"
#include "core/json.h"

namespace korvanto {

struct InvoicePayment {
  DateTime date;
  double sum = 0;
  std::string invoiceID;
  std::optional<std::string> paymentType;  // "Bar", "Karte", "PayPal", "Gutschein"

  static InvoicePayment fromJson(const Json& map);
  Json toJson() const;

  bool operator==(const InvoicePayment&) const = default;
};

// The documents that cancel ("storno") and close ("invoiceOpen") an invoice.
Json stornoRecordJson(const std::string& invoiceId);
Json invoiceClosedRecordJson(const std::string& invoiceId);

}  // namespace korvanto
