#pragma once
// Totals and tax lines of an invoice. A business invoice (b2b) has net line prices
// with tax added on top; a consumer invoice has gross prices that contain the tax.
// Nothing is rounded here; rounding happens only where a value becomes text.
#include <string>
#include <utility>
#include <vector>

#include "packages/invoice_repository/models/invoice_position.h"

namespace korvanto {

double calculateInvoiceSumNetto(bool b2b, const std::vector<InvoicePosition>& positions);
double calculateInvoiceSumBrutto(bool b2b, const std::vector<InvoicePosition>& positions);
// One line per rate, in the order the rates first occur, each ending in "\n":
// "Umsatzsteuer (19,00 %):   19,00 €", with " aus <base> €" after the rate when
// there are two or more rates.
std::string generateTaxText(bool b2b, const std::vector<InvoicePosition>& positions);

// Line amounts (net for business, gross for consumer invoices) summed per rate, in
// the order the rates first occur.
std::vector<std::pair<double, double>> invoiceRateGroups(
    bool b2b, const std::vector<InvoicePosition>& positions);
// The tax of one such group: added on top of a net base, or contained in a gross one.
double invoiceRateTax(bool b2b, double rate, double base);

}  // namespace korvanto
