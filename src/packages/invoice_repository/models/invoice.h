#pragma once
// An invoice as the screens use it, with the values computed when invoices are
// loaded: payments, cancellation date, whether it is open and what is still open.
#include <optional>
#include <string>
#include <vector>

#include "core/patch.h"
#include "packages/invoice_repository/entities/invoice_entity.h"
#include "packages/invoice_repository/models/invoice_overview.h"
#include "packages/invoice_repository/models/invoice_payment.h"

namespace korvanto {

struct InvoiceChanges {
  std::optional<Customer> customer{};
  std::optional<std::string> customerId{};
  std::optional<std::string> id{};
  std::optional<std::string> invoiceNumber{};
  std::optional<std::string> lexContactId{};
  std::optional<std::string> lexInvoiceId{};
  std::optional<bool> open{};
  std::optional<double> openSum{};
  std::optional<std::vector<InvoicePayment>> payments{};
  std::optional<std::string> status{};
  Patch<DateTime> storno{};  // can be cleared
};

struct Invoice : InvoiceFields {
  std::optional<std::vector<InvoicePayment>> payments;
  std::optional<DateTime> storno;  // when it was cancelled
  std::optional<bool> open;
  std::optional<double> openSum;

  static Invoice fromEntity(const InvoiceEntity& e) {
    return Invoice{static_cast<const InvoiceFields&>(e)};
  }
  InvoiceEntity toEntity() const { return InvoiceEntity{static_cast<const InvoiceFields&>(*this)}; }
  Invoice copyWith(const InvoiceChanges& c) const;
  InvoiceOverview toOverview() const;

  bool operator==(const Invoice&) const = default;
};

// What is still to be paid: nothing for a voided invoice; the stored open sum (never
// below 0) while the accounting service has not reported a payment; else the gross sum
// less what was paid.
double invoiceOpenAmount(const Invoice& invoice);
// What is left of the invoice's total after `paid`, to the cent (below 0 when overpaid).
double invoiceRest(const InvoiceFields& invoice, double paid);
// Paid more than the total, counted in cents: paying exactly leaves the invoice open.
bool invoiceOverpaid(const InvoiceFields& invoice, double paid);

}  // namespace korvanto
