#pragma once
// Invoices in the accounting service: create, read, download the document and list
// vouchers. Stateless; the caller renews the connection's token first.
#include <string>
#include <vector>

#include "packages/invoice_repository/models/invoice.h"
#include "packages/invoice_repository/models/invoice_overview.h"
#include "packages/partner_repository/models/partner_connection.h"

namespace korvanto {

class LexInvoiceHandler {
 public:
  // Creates the invoice (a draft stays editable there) and reads it back: the given
  // invoice with number, accounting-service id, status and contact of the read-back.
  static Invoice createInvoice(const PartnerConnection& connection, const Invoice& invoice,
                               bool draft, bool vatFree);
  // The invoice with its contact read as its customer. Throws "Fehlercode: <status>".
  static Invoice getInvoice(const PartnerConnection& connection, const std::string& lexInvoiceId);
  // The bytes of the invoice's PDF document. Throws "Fehlercode: <status>".
  static std::string downloadPdf(const PartnerConnection& connection,
                                 const std::string& lexInvoiceId);
  // The invoice vouchers of one status ("open", "paid", "voided"), every page of 250.
  // Throws "Fehlercode: <status>".
  static std::vector<InvoiceOverview> listInvoiceOverviews(const PartnerConnection& connection,
                                                           const std::string& voucherStatus);
};

}  // namespace korvanto
