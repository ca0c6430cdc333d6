#pragma once
// An invoice as stored: its own copy of the customer and its lines, with the sums
// computed when it was written. The shop never changes a stored invoice.
#include <optional>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/json.h"
#include "packages/customer_repository/models/customer.h"
#include "packages/invoice_repository/models/invoice_position.h"

namespace korvanto {

struct InvoiceFields {
  std::string invoiceNumber;  // stored as "number"; "" until given on creation
  DateTime date;
  std::optional<DateTime> deliveryDate;
  Customer customer;
  std::vector<InvoicePosition> positions;
  double sumBrutto = 0;
  double sumNetto = 0;
  double tax = 19;
  std::optional<std::string> header;
  std::string freeText;
  bool b2b = false;                   // business customer: net line prices, tax added
  std::optional<std::string> status;  // accounting-service voucher status
  std::optional<double> claimed;
  std::optional<double> discount;
  std::optional<bool> absolute;
  std::optional<std::string> lexInvoiceId;
  std::string taxID;
  std::optional<std::vector<std::string>> jobIds;
  std::optional<std::string> customerId;  // stored as "customerID"
  std::optional<std::string> lexContactId;
  std::string id;

  bool operator==(const InvoiceFields&) const = default;
};

struct InvoiceJsonOptions {
  bool uploadJson = true;            // false: "$id" is added (bulk upload form)
  bool updateFromLexoffice = false;  // true: "customerID" is the embedded customer's id
};

struct InvoiceEntity : InvoiceFields {
  static InvoiceEntity fromJson(const Json& map);
  Json toJson(InvoiceJsonOptions options = {}) const;

  // The body that creates the invoice in the accounting service. Dates carry the
  // shop's (Europe/Berlin) offset on that date. Throws std::invalid_argument with a
  // German text when a line lacks the price the invoice kind needs.
  Json toLexofficeJson(bool vatFree) const;
  // An invoice as the accounting service returns it.
  static InvoiceEntity fromLexofficeJson(const Json& invoice);

  bool operator==(const InvoiceEntity&) const = default;
};

// A date as the accounting service expects it: the wall time with milliseconds and
// the offset Europe/Berlin has at that time ("2024-07-01T10:00:00.000+02:00").
// UTC values are first turned into Berlin wall time.
std::string lexofficeDateText(const DateTime& date);

}  // namespace korvanto
