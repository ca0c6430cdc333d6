#include "packages/invoice_repository/utils/calculate_invoice_sum_and_taxes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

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

bool invoiceQuotedGross(const InvoicePosition& p) {
  return p.quote == InvoicePosition::Quote::gross && !p.product && p.b2b && p.b2c;
}

// The lines' amounts per rate, in cents, in the order the rates first occur, each with
// its tax rounded to the cent. On a business invoice a rate's tax is that of its lines' net
// sum, but lines quoted gross bring theirs as their gross less their net amounts, while
// those add up to their net and its tax to within a cent: the tax is then their net's tax
// rounded to the cent up or down, so that the invoice totals the gross quoted. (With net
// prices in cents and the tax of their sum rounded, many a gross price is no net price's
// total: 10,92 € makes 12,99 €, 10,93 € makes 13,01 €, nothing 13,00 €.)
std::vector<InvoiceTaxLine> invoiceTaxLinesInCents(bool b2b,
                                                   const std::vector<InvoicePosition>& positions) {
  struct Rate {
    double plain = 0, quotedNet = 0, quotedGross = 0;
  };
  std::vector<InvoiceTaxLine> lines;
  std::vector<Rate> rates;
  for (const auto& p : positions) {
    const double rate = p.rate();
    auto it = lines.begin();
    while (it != lines.end() && it->rate != rate) ++it;
    if (it == lines.end()) {
      lines.push_back(InvoiceTaxLine{.rate = rate});
      rates.emplace_back();
      it = lines.end() - 1;
    }
    Rate& r = rates[static_cast<std::size_t>(it - lines.begin())];
    const double amount = invoiceCents(invoiceLineAmount(b2b, p));
    it->base += amount;
    if (b2b && invoiceQuotedGross(p)) {
      r.quotedNet += amount;
      r.quotedGross += invoiceCents(invoiceLineAmount(false, p));
    } else {
      r.plain += amount;
    }
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto& l = lines[i];
    const Rate& r = rates[i];
    if (!b2b) {
      l.tax = std::round(l.base * l.rate / (100 + l.rate));
    } else if (std::abs(r.quotedGross - r.quotedNet * (100 + l.rate) / 100) < 1) {
      l.tax = std::round(r.plain * l.rate / 100) + (r.quotedGross - r.quotedNet);
    } else {
      l.tax = std::round(l.base * l.rate / 100);
    }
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

std::vector<InvoicePosition> withQuotedPrices(std::vector<InvoicePosition> positions) {
  using Quote = InvoicePosition::Quote;
  // Per rate and kind of quote: the lines to work out together.
  std::vector<std::vector<std::size_t>> groups;
  std::vector<std::pair<double, Quote>> keys;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const auto& p = positions[i];
    if (p.quote == Quote::none || p.product) continue;
    if (!(p.quote == Quote::gross ? p.b2c : p.b2b)) continue;
    const std::pair key{p.rate(), p.quote};
    const auto at = std::find(keys.begin(), keys.end(), key);
    if (at == keys.end()) {
      keys.push_back(key);
      groups.push_back({i});
    } else {
      groups[static_cast<std::size_t>(at - keys.begin())].push_back(i);
    }
  }
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const auto [rate, quote] = keys[g];
    const bool gross = quote == Quote::gross;
    // In cents: each line's other price exactly, then rounded.
    std::vector<double> exact, rounded;
    double given = 0;
    for (const std::size_t i : groups[g]) {
      const double cents = invoiceCents(*(gross ? positions[i].b2c : positions[i].b2b));
      given += cents;
      exact.push_back(gross ? cents * 100 / (100 + rate) : cents * (100 + rate) / 100);
      rounded.push_back(std::round(exact.back()));
    }
    // The sum's other price, as the invoice totals it: a gross sum's net to the cent; a net
    // sum plus its tax rounded.
    const double target =
        gross ? std::round(given * 100 / (100 + rate)) : given + std::round(given * rate / 100);
    double missing = target - std::accumulate(rounded.begin(), rounded.end(), 0.0);
    // The lines rounded furthest from their exact price take the cents the sum misses,
    // each at most one, so no line's price is a cent or more off.
    std::vector<std::size_t> order(rounded.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return missing > 0 ? exact[a] - rounded[a] > exact[b] - rounded[b]
                         : exact[a] - rounded[a] < exact[b] - rounded[b];
    });
    for (const std::size_t k : order) {
      if (std::abs(missing) < 0.5) break;
      const double step = missing > 0 ? 1 : -1;
      if (std::abs(exact[k] - (rounded[k] + step)) >= 1) continue;
      rounded[k] += step;
      missing -= step;
    }
    for (std::size_t k = 0; k < rounded.size(); ++k) {
      auto& p = positions[groups[g][k]];
      (gross ? p.b2b : p.b2c) = rounded[k] / 100;
    }
  }
  return positions;
}

}  // namespace korvanto
