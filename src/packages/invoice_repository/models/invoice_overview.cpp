#include "packages/invoice_repository/models/invoice_overview.h"

#include "packages/customer_repository/utils/clean_utf.h"

namespace korvanto {

InvoiceOverview InvoiceOverview::fromLexofficeJson(const Json& entry) {
  json::requireObject(entry);
  InvoiceOverview o;
  o.voucherStatus = json::reqString(entry, "voucherStatus");
  o.voucherNumber = json::reqString(entry, "voucherNumber");
  o.contactId = json::optString(entry, "contactId");
  o.contactName = cleanUtf(json::reqString(entry, "contactName"));
  o.sumBrutto = json::reqDouble(entry, "totalAmount");
  o.openSum = json::doubleOr(entry, "openAmount", o.sumBrutto);
  o.date = json::reqDate(entry, "voucherDate").addHours(24);
  o.archived = json::reqBool(entry, "archived");
  o.id = json::optString(entry, "id");
  return o;
}

}  // namespace korvanto
