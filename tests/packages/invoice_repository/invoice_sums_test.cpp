#include <gtest/gtest.h>

#include <cmath>

#include "invoice_fixtures.h"
#include "packages/invoice_repository/utils/calculate_invoice_sum_and_taxes.h"

namespace korvanto {
namespace {

using test::line;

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

TEST(InvoiceSums, NothingIsRoundedOnTheWay) {
  // three lines of 0.10 gross: the contained tax is kept exact, so net + tax = gross
  const std::vector<InvoicePosition> lines(3, line({}, 0.1, 1, 19));
  const double gross = calculateInvoiceSumBrutto(false, lines);
  const double net = calculateInvoiceSumNetto(false, lines);
  EXPECT_DOUBLE_EQ(gross, 0.1 + 0.1 + 0.1);
  EXPECT_DOUBLE_EQ(net, gross - (gross - gross / 1.19));
  EXPECT_EQ(generateTaxText(false, {line({}, std::nan(""), 1, 19)}),
            "Umsatzsteuer (19,00 %):   NaN €\n");
}

}  // namespace
}  // namespace korvanto
