#include "packages/invoice_repository/utils/calculate_invoice_sum_and_taxes.h"

#include <cmath>

#include "core/number_text.h"

namespace korvanto {
namespace {

// Sums are kept in whole cents so that halves (2.375 € tax) round as written, not as
// their nearest binary fraction.
double invoiceCents(double euros) {
  const double cents = euros * 100;
  const double whole = std::round(cents);
  // A price given to the cent is whole cents, whatever binary fraction holds it.
  return std::abs(cents - whole) < 1e-6 ? whole : cents;
}

// The lines' amounts per rate, in cents, in the order the rates first occur, each with
// its tax rounded to the cent.
std::vector<InvoiceTaxLine> invoiceTaxLinesInCents(bool b2b,
                                                   const std::vector<InvoicePosition>& positions) {
  std::vector<InvoiceTaxLine> lines;
  for (const auto& p : positions) {
    const double rate = p.rate();
    auto it = lines.begin();
    while (it != lines.end() && it->rate != rate) ++it;
    if (it == lines.end()) {
      lines.push_back(InvoiceTaxLine{.rate = rate});
      it = lines.end() - 1;
    }
    it->base += invoiceCents(invoiceLineAmount(b2b, p));
  }
  for (auto& l : lines) {
    l.tax = std::round(b2b ? l.base * l.rate / 100 : l.base * l.rate / (100 + l.rate));
    l.net = b2b ? l.base : l.base - l.tax;
  }
  return lines;
}

InvoiceTotals invoiceTotalsFromCents(std::vector<InvoiceTaxLine> lines, double netCents,
                                     double grossCents) {
  InvoiceTotals t;
  for (auto& l : lines) {
    l.base /= 100;
    l.tax /= 100;
    l.net /= 100;
  }
  t.taxes = std::move(lines);
  t.net = netCents / 100;
  t.gross = grossCents / 100;
  return t;
}

}  // namespace

double invoiceLineAmount(bool b2b, const InvoicePosition& p) {
  const double unit = (b2b ? p.b2b : p.b2c).value_or(0.0);
  return std::round(invoiceCents(unit) * p.count) / 100;
}

InvoiceTotals invoiceTotals(bool b2b, const std::vector<InvoicePosition>& positions) {
  auto lines = invoiceTaxLinesInCents(b2b, positions);
  double base = 0, tax = 0;
  for (const auto& l : lines) {
    base += l.base;
    tax += l.tax;
  }
  return b2b ? invoiceTotalsFromCents(std::move(lines), base, base + tax)
             : invoiceTotalsFromCents(std::move(lines), base - tax, base);
}

InvoiceTotals storedInvoiceTotals(const InvoiceFields& invoice) {
  auto lines = invoiceTaxLinesInCents(invoice.b2b, invoice.positions);
  double tax = 0;
  for (const auto& l : lines) tax += l.tax;
  const double gross = invoiceCents(storedInvoiceTotal(invoice));
  return invoiceTotalsFromCents(std::move(lines), gross - tax, gross);
}

double storedInvoiceTotal(const InvoiceFields& invoice) {
  return num::round(invoice.sumBrutto);
}

double calculateInvoiceSumNetto(bool b2b, const std::vector<InvoicePosition>& positions) {
  return invoiceTotals(b2b, positions).net;
}

double calculateInvoiceSumBrutto(bool b2b, const std::vector<InvoicePosition>& positions) {
  return invoiceTotals(b2b, positions).gross;
}

std::string invoiceTaxCaption(const InvoiceTaxLine& line, bool severalRates) {
  std::string text = "Umsatzsteuer (" + num::decimalComma(line.rate) + " %";
  if (severalRates) text += " aus " + num::money(line.base);
  return text + ")";
}

std::string generateTaxText(const InvoiceTotals& totals) {
  std::string text;
  for (const auto& line : totals.taxes)
    text +=
        invoiceTaxCaption(line, totals.taxes.size() >= 2) + ":   " + num::money(line.tax) + "\n";
  return text;
}

std::string generateTaxText(bool b2b, const std::vector<InvoicePosition>& positions) {
  return generateTaxText(invoiceTotals(b2b, positions));
}

}  // namespace korvanto
