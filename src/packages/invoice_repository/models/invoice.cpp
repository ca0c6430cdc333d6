#include "packages/invoice_repository/models/invoice.h"

#include <algorithm>

#include "core/number_text.h"
#include "packages/invoice_repository/utils/calculate_invoice_sum_and_taxes.h"

namespace korvanto {

Invoice Invoice::copyWith(const InvoiceChanges& c) const {
  Invoice i = *this;
  i.customer = keepOr(c.customer, customer);
  if (c.customerId) i.customerId = c.customerId;
  i.id = keepOr(c.id, id);
  i.invoiceNumber = keepOr(c.invoiceNumber, invoiceNumber);
  if (c.lexContactId) i.lexContactId = c.lexContactId;
  if (c.lexInvoiceId) i.lexInvoiceId = c.lexInvoiceId;
  if (c.open) i.open = c.open;
  if (c.openSum) i.openSum = c.openSum;
  if (c.payments) i.payments = c.payments;
  if (c.status) i.status = c.status;
  i.storno = c.storno.apply(storno);
  return i;
}

InvoiceOverview Invoice::toOverview() const {
  InvoiceOverview o;
  o.voucherStatus = status.value_or("");
  o.voucherNumber = invoiceNumber;
  o.contactId = lexContactId;
  o.contactName = customer.lastName + ", " + customer.firstName;
  o.sumBrutto = storedInvoiceTotal(*this);
  o.openSum = o.sumBrutto;
  o.date = date;
  o.archived = false;
  o.id = lexInvoiceId;
  o.localInvoiceId = id;
  return o;
}

double invoiceOpenAmount(const Invoice& invoice) {
  if (invoice.status && *invoice.status == "voided") return 0;
  if (!invoice.lexInvoiceId || invoice.lexInvoiceId->empty() || !invoice.claimed)
    return std::max(invoice.openSum.value_or(0.0), 0.0);
  return invoiceRest(invoice, *invoice.claimed);
}

double invoiceRest(const InvoiceFields& invoice, double paid) {
  return num::round(storedInvoiceTotal(invoice) - paid);
}

bool invoiceOverpaid(const InvoiceFields& invoice, double paid) {
  return num::round(paid) > storedInvoiceTotal(invoice);
}

}  // namespace korvanto
