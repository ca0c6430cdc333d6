#pragma once
// One invoice as listed for comparing the shop's invoices with the accounting service's.
#include <optional>
#include <string>

#include "core/date_time.h"
#include "core/json.h"

namespace korvanto {

struct InvoiceOverview {
  std::string voucherStatus;  // "" for a shop invoice without one
  std::string voucherNumber;
  std::optional<std::string> contactId;
  std::string contactName;
  double sumBrutto = 0;
  double openSum = 0;
  DateTime date;
  bool archived = false;
  std::optional<std::string> id;              // accounting-service id
  std::optional<std::string> localInvoiceId;  // set when made from a stored invoice

  // One entry of the accounting service's voucher list. The date is the parsed
  // "voucherDate" plus 24 hours; a missing "openAmount" is the total.
  static InvoiceOverview fromLexofficeJson(const Json& entry);

  // The same invoice on both sides: number, gross total (exactly), name and id.
  bool equals(const InvoiceOverview& other) const {
    return voucherNumber == other.voucherNumber && sumBrutto == other.sumBrutto &&
           contactName == other.contactName && id == other.id;
  }

  bool operator==(const InvoiceOverview&) const = default;
};

}  // namespace korvanto
