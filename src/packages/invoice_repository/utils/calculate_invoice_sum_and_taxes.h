#pragma once
// Totals and tax lines of an invoice. A business invoice (b2b) has net line prices
// with tax added on top; a consumer invoice has gross prices that contain the tax.
//
// One rounding rule for everything that shows, stores or sends an invoice's figures:
// each line amount and each rate's tax is rounded to the cent. A consumer invoice's
// total is the sum of its gross lines and its net is that total less the rounded tax
// lines; a business invoice's net is the sum of its net lines and its total is that net
// plus the rounded tax lines. So the printed net and tax lines always add up to the total.
// Lines quoted gross (InvoicePosition::quote) bring their own tax to a business invoice,
// their gross less their net amounts, so that either kind of invoice totals the quote.
#include <string>
#include <vector>

#include "packages/invoice_repository/entities/invoice_entity.h"
#include "packages/invoice_repository/models/invoice_position.h"

namespace korvanto {

// The tax of one rate. `base` is the rate's line amounts (net for a business invoice,
// gross for a consumer one), `net` the part of it without tax.
struct InvoiceTaxLine {
  double rate = 0;
  double base = 0;
  double tax = 0;
  double net = 0;
  bool operator==(const InvoiceTaxLine&) const = default;
};

struct InvoiceTotals {
  double net = 0;
  std::vector<InvoiceTaxLine> taxes;  // in the order the rates first occur
  double gross = 0;
  bool operator==(const InvoiceTotals&) const = default;
};

// A line's total as shown and summed: its unit price for the invoice's kind (none is 0)
// times its count, to the cent.
double invoiceLineAmount(bool b2b, const InvoicePosition& position);
// The figures of an invoice being put together from its lines and kind.
InvoiceTotals invoiceTotals(bool b2b, const std::vector<InvoicePosition>& positions);
// The figures of a stored invoice: its stored total to the cent, the tax lines of its
// lines, and the net as that total less the tax lines, so that an invoice stored with
// unrounded sums prints figures that add up too.
InvoiceTotals storedInvoiceTotals(const InvoiceFields& invoice);
// What a stored invoice asks for: its stored total to the cent.
double storedInvoiceTotal(const InvoiceFields& invoice);

double calculateInvoiceSumNetto(bool b2b, const std::vector<InvoicePosition>& positions);
double calculateInvoiceSumBrutto(bool b2b, const std::vector<InvoicePosition>& positions);

// One line per rate, each ending in "\n": "Umsatzsteuer (19,00 %):   19,00 €", with
// " aus <base> €" after the rate when there are two or more rates.
std::string generateTaxText(const InvoiceTotals& totals);
std::string generateTaxText(bool b2b, const std::vector<InvoicePosition>& positions);
// Quoted lines with the price they were not quoted in worked out from the one they were,
// at their rate: per rate, the lines quoted gross get net prices that add up to their gross
// sum's net, those quoted net gross prices that add up to their net sum plus its tax, each
// less than a cent off its own. So both kinds of invoice total what was quoted (a count
// other than 1 aside). Other lines stay as they are.
std::vector<InvoicePosition> withQuotedPrices(std::vector<InvoicePosition> positions);
// The caption of one tax line without its amount: "Umsatzsteuer (7,00 % aus 10,70 €)".
std::string invoiceTaxCaption(const InvoiceTaxLine& line, bool severalRates);

}  // namespace korvanto
