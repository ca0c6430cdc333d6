#include <gtest/gtest.h>

#include <cmath>

#include "core/number_text.h"
#include "invoice_fixtures.h"
#include "mixed_rate_invoices.h"
#include "packages/invoice_repository/utils/calculate_invoice_sum_and_taxes.h"

namespace korvanto {
namespace {

using test::line;
using test::mixedRateInvoices;

TEST(InvoiceSums, TotalsAndTaxText) {
  struct Case {
    const char* what;
    bool b2b;
    std::vector<InvoicePosition> lines;
    double netto, brutto;
    std::string text;
  } cases[] = {
      {"no lines", true, {}, 0, 0, ""},
      {"business, two rates",
       true,
       {line(100, {}, 1, 19), line(10, {}, 1, 7)},
       110,
       129.7,
       "Umsatzsteuer (19,00 % aus 100,00 €):   19,00 €\n"
       "Umsatzsteuer (7,00 % aus 10,00 €):   0,70 €\n"},
      {"consumer, one rate",
       false,
       {line({}, 119, 1, 19)},
       100,
       119,
       "Umsatzsteuer (19,00 %):   19,00 €\n"},
      {"rates in order of first use, 19 and 19.0 one group",
       false,
       {line({}, 10.7, 1, 7), line({}, 119, 1, 19), line({}, 119, 1, 19.0)},
       210,
       248.7,
       "Umsatzsteuer (7,00 % aus 10,70 €):   0,70 €\n"
       "Umsatzsteuer (19,00 % aus 238,00 €):   38,00 €\n"},
      {"rate 0 is a group of its own",
       true,
       {line(50, {}, 2, 0), line(10, {}, 1, 19)},
       110,
       111.9,
       "Umsatzsteuer (0,00 % aus 100,00 €):   0,00 €\n"
       "Umsatzsteuer (19,00 % aus 10,00 €):   1,90 €\n"},
      {"no price adds nothing, no rate is 19",
       true,
       {line({}, 5, 3, 7), line(10, {}, 1, {})},
       10,
       11.9,
       "Umsatzsteuer (7,00 % aus 0,00 €):   0,00 €\n"
       "Umsatzsteuer (19,00 % aus 10,00 €):   1,90 €\n"},
      {"own rate before the product's",
       true,
       {line(10, {}, 1, 7, 19)},
       10,
       10.7,
       "Umsatzsteuer (7,00 %):   0,70 €\n"},
      {"the product's rate without an own one",
       false,
       {line({}, 10.7, 1, {}, 7)},
       10,
       10.7,
       "Umsatzsteuer (7,00 %):   0,70 €\n"},
      {"fractional counts",
       false,
       {line({}, 59.5, 1.5, 19)},
       75,
       89.25,
       "Umsatzsteuer (19,00 %):   14,25 €\n"},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(calculateInvoiceSumNetto(c.b2b, c.lines), c.netto, 1e-9) << c.what;
    EXPECT_NEAR(calculateInvoiceSumBrutto(c.b2b, c.lines), c.brutto, 1e-9) << c.what;
    EXPECT_EQ(generateTaxText(c.b2b, c.lines), c.text) << c.what;
  }
}

// Printed figures of an invoice, as the document and the editor write them.
struct PrintedTotals {
  std::string net;
  std::vector<std::vector<std::string>> taxes;
  std::string total;
  bool operator==(const PrintedTotals&) const = default;
};

PrintedTotals printed(const InvoiceTotals& t) {
  PrintedTotals p{num::decimalComma(t.net), {}, num::decimalComma(t.gross)};
  for (const auto& l : t.taxes)
    p.taxes.push_back(
        {num::decimalComma(l.rate), num::decimalComma(l.base), num::decimalComma(l.tax)});
  return p;
}

// The figures as cents add up: net + tax lines = total, and each rate's net and tax
// make its base (a business invoice's base is its net).
void expectAddsUp(bool b2b, const InvoiceTotals& t, const std::string& what) {
  auto cents = [](double v) { return std::llround(v * 100); };
  long long sum = cents(t.net);
  for (const auto& l : t.taxes) sum += cents(l.tax);
  EXPECT_EQ(sum, cents(t.gross)) << what;
  for (const auto& l : t.taxes)
    EXPECT_EQ(cents(l.net) + (b2b ? 0 : cents(l.tax)), cents(l.base)) << what;
}

TEST(InvoiceSums, EachRatesTaxIsRoundedAndTheFiguresAddUp) {
  for (const auto& c : mixedRateInvoices()) {
    const auto t = invoiceTotals(c.b2b, c.positions());
    EXPECT_EQ(printed(t), (PrintedTotals{c.net, c.taxes, c.total})) << c.what;
    expectAddsUp(c.b2b, t, c.what);
    EXPECT_EQ(calculateInvoiceSumNetto(c.b2b, c.positions()), t.net) << c.what;
    EXPECT_EQ(calculateInvoiceSumBrutto(c.b2b, c.positions()), t.gross) << c.what;

    // The accounting service is sent the same figures, rate by rate.
    InvoiceEntity e;
    e.b2b = c.b2b;
    e.positions = c.positions();
    const Json body = e.toLexofficeJson(false);
    EXPECT_EQ(num::decimalComma(body["totalPrice"]["totalNetAmount"].get<double>()), c.net)
        << c.what;
    EXPECT_EQ(num::decimalComma(body["totalPrice"]["totalGrossAmount"].get<double>()), c.total)
        << c.what;
    const double tax = body["totalPrice"]["totalTaxAmount"].get<double>();
    ASSERT_EQ(body["taxAmounts"].size(), c.taxes.size()) << c.what;
    double taxes = 0;
    for (std::size_t i = 0; i < c.taxes.size(); ++i) {
      const Json& amount = body["taxAmounts"][i];
      EXPECT_EQ(num::decimalComma(amount["taxRatePercentage"].get<double>()), c.taxes[i][0]);
      EXPECT_EQ(num::decimalComma(amount["taxAmount"].get<double>()), c.taxes[i][2]) << c.what;
      EXPECT_EQ(num::decimalComma(amount["netAmount"].get<double>()),
                num::decimalComma(t.taxes[i].net));
      taxes += amount["taxAmount"].get<double>();
    }
    EXPECT_EQ(num::decimalComma(tax), num::decimalComma(taxes)) << c.what;
  }
}

TEST(InvoiceSums, AStoredInvoiceKeepsItsTotalAndDerivesNetAndTaxFromIt) {
  for (const auto& c : mixedRateInvoices()) {
    // As the editor stores it now: the figures come back as they were made.
    InvoiceFields made;
    made.b2b = c.b2b;
    made.positions = c.positions();
    const auto t = invoiceTotals(c.b2b, made.positions);
    made.sumBrutto = t.gross;
    made.sumNetto = t.net;
    EXPECT_EQ(storedInvoiceTotals(made), t) << c.what;
    EXPECT_EQ(storedInvoiceTotal(made), t.gross) << c.what;
  }
  // Stored before: unrounded sums that printed 640,59 + 116,24 + 2,01 = 758,85.
  InvoiceFields old;
  old.positions = mixedRateInvoices()[0].positions();
  old.sumBrutto = 728.05 + 30.80;
  old.sumNetto = 728.05 / 1.19 + 30.80 / 1.07;
  EXPECT_EQ(printed(storedInvoiceTotals(old)),
            (PrintedTotals{"640,60", mixedRateInvoices()[0].taxes, "758,85"}));
  // A business one stored with its exact total of 17,55: the total stays what was asked.
  old.b2b = true;
  old.positions = mixedRateInvoices()[1].positions();
  old.sumNetto = 15;
  old.sumBrutto = 12.5 * 1.19 + 2.5 * 1.07;
  const auto t = storedInvoiceTotals(old);
  EXPECT_EQ(printed(t), (PrintedTotals{"14,99", mixedRateInvoices()[1].taxes, "17,55"}));
  expectAddsUp(true, t, "stored business");
  EXPECT_EQ(generateTaxText(false, {line({}, std::nan(""), 1, 19)}),
            "Umsatzsteuer (19,00 %):   NaN €\n");
}

// A free line typed with one price gets the other from its rate, to the cent; a product's
// line keeps its prices; a line with both keeps both.
TEST(InvoiceSums, AFreeLineGetsThePriceItLacksFromItsRate) {
  Part product;
  struct Case {
    const char* what;
    InvoicePosition given;
    std::optional<double> b2b, b2c;
  } cases[] = {
      {"gross only", line({}, 119, 1, 19), 100, 119},
      {"gross, net typed as 0", line(0, 10, 1, 7), 9.35, 10},
      {"net only, half a cent", line(12.5, {}, 1, 19), 12.5, 14.88},
      {"net only, at 0 %", line(12.5, 0, 1, 0), 12.5, 12.5},
      {"no rate is 19 %", line(10, {}, 1, {}), 10, 11.9},
      {"both typed", line(10, 20, 1, 19), 10, 20},
      {"none typed", line({}, {}, 1, 19), std::nullopt, std::nullopt},
      {"a product's line", line({}, 5, 1, {}, 19), std::nullopt, 5},
  };
  for (const auto& c : cases) {
    const auto p = c.given.withBothPrices();
    EXPECT_EQ(p.b2b, c.b2b) << c.what;
    EXPECT_EQ(p.b2c, c.b2c) << c.what;
  }
}

// Prices quoted for jobs, gross or net, with their other prices worked out at their rate,
// total the same on a consumer's and on a business invoice, to the cent: for every price up
// to 100 € at 19 and 7 %, each beside another quoted price of either kind. A business
// invoice's net plus tax is its total, its tax less than a cent off its net's tax (for each
// kind of quote).
TEST(InvoiceSums, QuotedPricesTotalTheSameOnConsumerAndBusinessInvoices) {
  using Quote = InvoicePosition::Quote;
  auto quoted = [](Quote quote, double price, double rate) {
    InvoicePosition p = line(quote == Quote::net ? std::optional(price) : std::nullopt,
                             quote == Quote::gross ? std::optional(price) : std::nullopt, 1, rate);
    p.quote = quote;
    return p;
  };
  auto cents = [](double euros) { return std::llround(euros * 100); };
  // What the customer was told: the gross prices; the net prices and the tax of their sum.
  auto asked = [](std::vector<std::pair<Quote, long long>> prices, double rate) {
    long long gross = 0, net = 0;
    for (const auto& [quote, price] : prices) (quote == Quote::gross ? gross : net) += price;
    return gross + net + std::llround(static_cast<double>(net) * rate / 100);
  };
  for (const double rate : {19.0, 7.0}) {
    for (const Quote quote : {Quote::gross, Quote::net}) {
      for (const Quote besides : {Quote::gross, Quote::net}) {
        for (long long price = 1; price <= 10000; ++price) {
          const auto lines =
              withQuotedPrices({quoted(quote, price / 100.0, rate), quoted(besides, 29.99, rate)});
          const InvoiceTotals business = invoiceTotals(true, lines);
          const InvoiceTotals consumer = invoiceTotals(false, lines);
          const long long expected = asked({{quote, price}, {besides, 2999}}, rate);
          const auto at = ::testing::Message() << price << " cents at " << rate << " %";
          ASSERT_EQ(cents(consumer.gross), expected) << at;
          ASSERT_EQ(cents(business.gross), expected) << at;
          ASSERT_EQ(cents(business.net) + cents(business.taxes.at(0).tax), expected) << at;
          // Quotes of both kinds beside each other: each rounded by itself.
          ASSERT_LT(std::abs(business.taxes.at(0).tax - business.net * rate / 100),
                    quote == besides ? 0.01 : 0.02)
              << at;
          ASSERT_EQ(withQuotedPrices(lines), lines) << at;  // worked out again: no change
        }
      }
    }
  }

  // 13,00 € is no net price's total when the tax of the net is rounded (10,92 € makes
  // 12,99 €, 10,93 € makes 13,01 €): quoted, its tax is rounded up to it.
  const InvoicePosition thirteen = withQuotedPrices({quoted(Quote::gross, 13, 19)}).front();
  EXPECT_EQ(thirteen.b2b, 10.92);
  EXPECT_EQ(generateTaxText(true, {thirteen}), "Umsatzsteuer (19,00 %):   2,08 €\n");
  // Two quoted nets of 100,56 € gross each would make 201,12 €: worked out together.
  const auto halves =
      withQuotedPrices({quoted(Quote::net, 84.5, 19), quoted(Quote::net, 84.5, 19)});
  EXPECT_EQ(halves[0].b2c.value_or(0) + halves[1].b2c.value_or(0), 201.11);
  EXPECT_EQ(invoiceTotals(true, halves).gross, 201.11);

  // Lines not quoted stay as typed, their business tax that of their net sum.
  const InvoicePosition typed = line(12.5, {}, 1, 19).withBothPrices();  // 14,88 € gross
  EXPECT_EQ(withQuotedPrices({typed, typed}), (std::vector{typed, typed}));
  EXPECT_EQ(invoiceTotals(true, {typed, typed}).gross, 29.75);
  // A quoted line whose prices no longer belong together is taxed as typed.
  InvoicePosition apart = thirteen;
  apart.b2c = 20;
  EXPECT_EQ(invoiceTotals(true, {apart}).gross, 12.99);

  // Stored, a line keeps its quote; other lines are stored as before.
  EXPECT_EQ(InvoicePosition::fromJson(thirteen.toJson()), thirteen);
  EXPECT_EQ(thirteen.toJson().value("quote", ""), "gross");
  EXPECT_EQ(InvoicePosition::fromJson(halves[0].toJson()).quote, Quote::net);
  EXPECT_FALSE(typed.toJson().contains("quote"));
}

}  // namespace
}  // namespace korvanto
