#include "packages/invoice_repository/utils/calculate_invoice_sum_and_taxes.h"

#include "core/number_text.h"

namespace korvanto {
namespace {

double lineAmount(bool b2b, const InvoicePosition& p) {
  return (b2b ? p.b2b.value_or(0.0) : p.b2c.value_or(0.0)) * p.count;
}

double total(bool b2b, const std::vector<InvoicePosition>& positions) {
  double sum = 0;
  for (const auto& p : positions) sum += lineAmount(b2b, p);
  return sum;
}

}  // namespace

double invoiceRateTax(bool b2b, double rate, double base) {
  return b2b ? base * (rate / 100) : base - base / (1 + rate / 100);
}

std::vector<std::pair<double, double>> invoiceRateGroups(
    bool b2b, const std::vector<InvoicePosition>& positions) {
  std::vector<std::pair<double, double>> groups;
  for (const auto& p : positions) {
    const double rate = p.rate();
    auto it = groups.begin();
    while (it != groups.end() && it->first != rate) ++it;
    if (it == groups.end()) {
      groups.emplace_back(rate, 0.0);
      it = groups.end() - 1;
    }
    it->second += lineAmount(b2b, p);
  }
  return groups;
}

double calculateInvoiceSumNetto(bool b2b, const std::vector<InvoicePosition>& positions) {
  double sum = total(b2b, positions);
  if (b2b) return sum;
  for (const auto& [rate, gross] : invoiceRateGroups(b2b, positions))
    sum -= invoiceRateTax(false, rate, gross);
  return sum;
}

double calculateInvoiceSumBrutto(bool b2b, const std::vector<InvoicePosition>& positions) {
  double sum = total(b2b, positions);
  if (!b2b) return sum;
  for (const auto& [rate, net] : invoiceRateGroups(b2b, positions))
    sum += invoiceRateTax(true, rate, net);
  return sum;
}

std::string generateTaxText(bool b2b, const std::vector<InvoicePosition>& positions) {
  const auto groups = invoiceRateGroups(b2b, positions);
  std::string text;
  for (const auto& [rate, base] : groups) {
    text += "Umsatzsteuer (" + num::decimalComma(rate) + " %";
    if (groups.size() >= 2) text += " aus " + num::money(base);
    text += "):   " + num::money(invoiceRateTax(b2b, rate, base)) + "\n";
  }
  return text;
}

}  // namespace korvanto
