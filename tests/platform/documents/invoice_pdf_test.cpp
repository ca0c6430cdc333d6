/*
 * Checks printed invoices by building real PDF files and reading them back as page text, word
 * positions, codes and rendered pixels. InvoiceFixture holds one complete invoice and its store; a
 * test changes them and calls build(), or calls the generator itself where the file name, several
 * invoices or a refusal matter. pageTexts() turns the bytes into one string per page, against
 * which most expectations are matched. The money tests work from the printed figures in whole
 * cents, so they notice amounts that look right alone but do not add up.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <filesystem>
#include <functional>

#include "core/clock.h"
#include "core/config.h"
#include "core/number_text.h"
#include "packages/invoice_repository/mixed_rate_invoices.h"
#include "packages/invoice_repository/utils/calculate_invoice_sum_and_taxes.h"
#include "pdf_api/pdf_api.h"
#include "platform/documents/kva_history_fixture.h"
#include "platform/documents/long_values.h"
#include "platform/documents/pdf_tools.h"
#include "platform/pdf/pdf_document.h"
#include "support/test_env.h"

namespace korvanto {
namespace {

// The text of each page as pdftotext reads it, runs of blanks made one. -layout keeps
// rows together but breaks up turned text; -raw keeps the drawing order.
std::vector<std::string> pageTexts(const std::string& pdf, bool layout = true) {
  std::vector<std::string> args{"-enc", "UTF-8", test::pdfFile(pdf), "-"};
  // The mode has to come before the file name. Tests that look for table rows use the layout mode,
  // those that look for the stamp or for lines that follow each other use the raw one.
  args.insert(args.begin(), layout ? "-layout" : "-raw");
  QString all = QString::fromStdString(test::run("pdftotext", args));
  // Newlines are kept, so an expected string can hold a line break; an indented line begins with
  // one blank.
  all.replace(QRegularExpression("[ \\t]+"), " ");
  std::vector<std::string> pages;
  // pdftotext ends each page with a form feed. Pages without text are dropped, so the size of the
  // result counts pages that print something.
  for (const QString& page : all.split('\f', Qt::SkipEmptyParts))
    if (!page.trimmed().isEmpty()) pages.push_back(page.toStdString());
  return pages;
}

using test::has;

// An empty optional means that the line itself has no such price or rate, which is not the same as
// zero.
InvoicePosition position(long long number, double count, std::optional<double> b2b,
                         std::optional<double> b2c, std::optional<double> tax) {
  InvoicePosition p;
  p.number = number;
  p.count = count;
  p.b2b = b2b;
  p.b2c = b2c;
  p.tax = tax;
  return p;
}

struct InvoiceFixture {
  Invoice invoice;
  Store store;

  // The two lines are one piece at 119.00 and two at 53.50 gross, each 100.00 net, with different
  // tax rates.
  InvoiceFixture() {
    invoice.invoiceNumber = "R-2024-017";
    invoice.id = "66a0b1c2d3e4f5a6b7c8";
    invoice.date = DateTime::local(2024, 3, 5, 9, 15);
    invoice.customer = Customer::empty();
    invoice.customer.number = "100042";
    invoice.customer.anrede = "Frau";
    invoice.customer.firstName = "Ayşe";
    invoice.customer.lastName = "Kołodziej";
    invoice.customer.firm = "Müller GmbH";
    invoice.customer.street = "Hauptstraße 12";
    invoice.customer.plz = "12345";
    invoice.customer.city = "Berlin";
    invoice.taxID = "DE123456789";
    invoice.freeText = "Zahlbar innerhalb von 14 Tagen.";
    InvoicePosition display = position(1, 1, 100, 119, 19);
    display.partNumber = "DSP-15";
    display.name = "Display Telefon 15";
    display.description = "Original, inkl. Rahmen";
    display.partId = {"SN-4711", "SN-4712"};
    InvoicePosition cable = position(2, 2, 50, 53.5, 7);
    cable.name = "Ladekabel";
    invoice.positions = {display, cable};
    // The sums are set by hand to fit the two lines and do not follow later changes of the
    // positions. They are printed as stored, so a test that swaps the lines and looks at the
    // totals has to set them as well.
    invoice.sumNetto = 200;
    invoice.sumBrutto = 226;
    store.storeNumber = 1042;
    // The names in braces are filled in from the invoice and its customer when the document is
    // made.
    store.invoiceText = "Rechnung {rechnungsnummer} für {anrede} {vorname} {nachname}. Danke!";
  }

  std::string build(bool withLetterPaper = false,
                    const std::optional<std::string>& paper = std::nullopt) const {
    return test::readFile(PDFApi::generateInvoicePdf({invoice}, store, withLetterPaper, paper));
  }
};

TEST(InvoicePdf, PrintsHeadPositionsSumsAndCode) {
  InvoiceFixture f;
  const std::string path = PDFApi::generateInvoicePdf({f.invoice}, f.store, false, std::nullopt);
  EXPECT_EQ(std::filesystem::path(path).filename(), "Rechnung_R-2024-017.pdf");
  const std::string pdf = test::readFile(path);
  const auto pages = pageTexts(pdf);
  // The checks below index the first page, so the test has to stop here if there is none.
  ASSERT_EQ(pages.size(), 1u);
  // The title is looked for with its line break, since "Rechnung" alone would also be found in
  // "Rechnungsnummer". For a consumer, the tax is contained in the amounts: 119.00 at 19 % holds
  // 19.00 and 107.00 at 7 % holds 7.00. With the net of 200.00 that makes 226.00.
  for (const char* line : {"Werkstattnummer 1042",
                           "Müller GmbH",
                           "Frau Ayşe Kołodziej",
                           "Hauptstraße 12",
                           "12345 Berlin",
                           "Rechnungsnummer: R-2024-017",
                           "Kundennummer: 100042",
                           "Steuer-ID: DE123456789",
                           "Datum: 05.03.2024",
                           "Rechnung\n",
                           "Sehr geehrte Frau Kołodziej,",
                           "wir erlauben uns, Ihnen Folgendes zu berechnen:",
                           "Pos. Nr. Bezeichnung Menge Einzel P. Gesamt P.",
                           "1 DSP-15 Display Telefon 15 1 119,00 € 119,00 €",
                           "Original, inkl. Rahmen\n SN-4711\n SN-4712\n",
                           "2 Ladekabel 2 53,50 € 107,00 €",
                           "Nettobetrag: 200,00 €",
                           "Umsatzsteuer (19,00 % aus 119,00 €): 19,00 €",
                           "Umsatzsteuer (7,00 % aus 107,00 €): 7,00 €",
                           "Summe: 226,00 €",
                           "Zahlbar innerhalb von 14 Tagen.",
                           "Rechnung R-2024-017 für Frau Ayşe Kołodziej. Danke!"})
    EXPECT_TRUE(has(pages[0], line)) << line << "\n" << pages[0];
  EXPECT_FALSE(has(pages[0], "Storniert"));
  // The code holds the invoice's id behind "iv-", not its printed number.
  EXPECT_EQ(test::decodeCodes(pdf), std::vector<std::string>{"QR-Code:iv-66a0b1c2d3e4f5a6b7c8"});
  const std::string fonts = test::pdfFonts(pdf);
  // "ş" and "ł" are beyond the standard font: the face that has them is embedded.
  EXPECT_TRUE(has(fonts, "LiberationSans")) << fonts;
  EXPECT_TRUE(has(fonts, " yes ")) << fonts;
}

TEST(InvoicePdf, LinesPricesAndTaxFollowTheCustomerKind) {
  struct Case {
    const char* what;
    // Works on the invoice of a fresh fixture, so a case states only what differs from it.
    std::function<void(Invoice&)> change;
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
  };
  const Case cases[] = {
      {"business: net prices, tax added",
       [](Invoice& i) {
         // For a business the line shows the net price and the tax is added on top: 19 % of 100.00
         // is 19.00. The gross 119.00 is among the hidden strings, so taking the wrong price
         // fails.
         i.b2b = true;
         i.positions = {position(1, 1, 100, 119, 19), position(2, 1, 100, 107, 7)};
       },
       {"1 1 100,00 € 100,00 €", "Umsatzsteuer (19,00 % aus 100,00 €): 19,00 €",
        "Umsatzsteuer (7,00 % aus 100,00 €): 7,00 €"},
       {"119,00 €"}},
      {"one rate: the label names no base",
       [](Invoice& i) { i.positions = {position(1, 2, 50, 59.5, 19)}; },
       {"Umsatzsteuer (19,00 %): 19,00 €", "2 59,50 € 119,00 €"},
       {" aus "}},
      {"no own rate and a product without one: 19 %",
       [](Invoice& i) {
         // Neither the line nor its product names a rate, so 19 % applies: 238 * 19 / 119 = 38.00.
         InvoicePosition p = position(1, 1, std::nullopt, 238, std::nullopt);
         p.product = Part{};
         i.positions = {p};
       },
       {"Umsatzsteuer (19,00 %): 38,00 €"},
       {}},
      {"the product's rate when the line has none",
       [](Invoice& i) {
         InvoicePosition p = position(1, 1, std::nullopt, 107, std::nullopt);
         // The product has to exist before its tax can be written through the arrow. Its 7 % then
         // gives 107 * 7 / 107 = 7.00.
         p.product = Part{};
         p.product->tax = Tax{.tax = 7, .id = "t7"};
         i.positions = {p};
       },
       {"Umsatzsteuer (7,00 %): 7,00 €"},
       {}},
      {"fractional quantity, absent price",
       [](Invoice& i) { i.positions = {position(1, 1.5, std::nullopt, std::nullopt, 19)}; },
       {"1 1,50 0,00 € 0,00 €"},
       {}},
      {"no salutation, no tax id",
       [](Invoice& i) {
         // A missing form of address must also take its blank with it in the filled text, and an
         // empty tax id its whole label.
         i.customer.anrede = std::nullopt;
         i.customer.firm = "";
         i.taxID = "";
       },
       {"Guten Tag Ayşe Kołodziej,", "Rechnung R-2024-017 für Ayşe Kołodziej."},
       {"Steuer-ID:", "Müller GmbH", "Frau"}},
      {"placeholders are filled once",
       [](Invoice& i) { i.customer.firstName = "{nachname}"; },
       {"für Frau {nachname} Kołodziej."},
       {}},
  };
  // The case before this loop gives the customer "{nachname}" as first name: it has to print as it
  // stands, because filled-in text is not searched for placeholders again.
  for (const Case& c : cases) {
    InvoiceFixture f;
    c.change(f.invoice);
    const auto pages = pageTexts(f.build());
    ASSERT_EQ(pages.size(), 1u) << c.what;
    for (const auto& s : c.shown)
      EXPECT_TRUE(has(pages[0], s)) << c.what << ": " << s << "\n" << pages[0];
    for (const auto& s : c.hidden) EXPECT_FALSE(has(pages[0], s)) << c.what << ": " << s;
  }
  // Without a form of address the name line starts at the text inset.
  InvoiceFixture f;
  // Here the form of address is empty rather than absent. A blank left in front of the first name
  // would move it to the right of 79 pt.
  f.invoice.customer.anrede = "";
  f.invoice.customer.firm = std::nullopt;
  EXPECT_NEAR(test::wordLeft(f.build(), "Ayşe"), 79, 0.01);
}

// A printed figure as a whole number and its decimals: "0,333" -> {333, 3}.
struct Decimal {
  // Keeping the figure as an integer with a count of decimals avoids binary fractions, so the
  // products of printed figures are exact.
  long long digits = 0;
  int decimals = 0;
};
Decimal printed(const QString& text) {
  QString digits = text;
  // Dots only group thousands and go first; the decimals are counted while the comma is still
  // there. "1.234,50" gives 123450 with 2 decimals, "3" gives 3 with none.
  digits.remove(u'.');
  const qsizetype comma = digits.indexOf(u',');
  const int decimals = comma < 0 ? 0 : static_cast<int>(digits.size() - comma - 1);
  digits.remove(u',');
  return {digits.toLongLong(), decimals};
}

// Cents of a product of two printed figures, an exact half going up.
long long productCents(Decimal a, Decimal b) {
  // For 0,333 times 50,00 this is 333 * 5000 = 1665000 with 5 decimals. Cut to three decimals it
  // is 16650, and the last step gives 1665 cents.
  long long value = a.digits * b.digits;
  int decimals = a.decimals + b.decimals;
  // Cutting off the later digits cannot change the result: for amounts that are not negative, a
  // third decimal of 5 or more rounds up whatever follows it.
  for (; decimals > 3; --decimals) value /= 10;  // only the third decimal decides
  // Products with fewer decimals are widened to three: 7 times 1,99 is 1393, then 13930, and gives
  // 1393 cents.
  for (; decimals < 3; ++decimals) value *= 10;
  return (value + 5) / 10;
}

// A customer who multiplies a line's printed quantity by its printed unit price gets its
// printed amount, to the cent; the lines add up to the printed sums.
TEST(InvoicePdf, EachLineIsItsPrintedQuantityTimesItsPrintedUnitPrice) {
  struct Line {
    double count, price;
    const char* quantity;
    const char* unit;
    const char* amount;
  };
  // The amounts lie where rounding shows: 3 * 0.333 = 0.999 becomes 1,00, and 2.5 * 19.99 = 49.975
  // is an exact half that goes up to 49,98. Unit prices print all their decimals, because a price
  // cut to cents would no longer give the printed amount.
  const Line lines[] = {
      {0.333, 50, "0,333", "50,00 €", "16,65 €"},
      {3, 0.333, "3", "0,333 €", "1,00 €"},
      {2.5, 19.99, "2,50", "19,99 €", "49,98 €"},
      {7, 1.99, "7", "1,99 €", "13,93 €"},
      // A net price once stored as worked out from a gross one, unrounded.
      {2, 20 / 1.19, "2", "16,8067226890756 €", "33,61 €"},
  };
  // Captures the line's number, quantity, unit price and amount. The number is a single digit, so
  // this fits up to nine lines; the unit price may have any count of decimals, the amount exactly
  // two.
  const QRegularExpression row(QStringLiteral(
      "\\n ?(\\d) Zeile\\d (\\d+(?:,\\d+)?) (\\d+,\\d+) € (\\d+,\\d\\d) €"));
  for (const bool b2b : {false, true}) {
    const std::string what = b2b ? "business" : "consumer";
    InvoiceFixture f;
    f.invoice.b2b = b2b;
    f.invoice.positions.clear();
    for (const Line& l : lines) {
      // Counted before the line is added, so numbers start at 1 and lead back to the table by
      // subtracting 1.
      const long long n = static_cast<long long>(f.invoice.positions.size()) + 1;
      // The other kind's price is another figure, so a line shows which one it took.
      InvoicePosition p = b2b ? position(n, l.count, l.price, l.price * 2, 19)
                              : position(n, l.count, l.price / 2, l.price, 19);
      p.name = "Zeile" + std::to_string(n);
      f.invoice.positions.push_back(p);
    }
    // The sums come from the functions the program itself offers for this, so the test also shows
    // that they agree with the printed lines.
    f.invoice.sumNetto = calculateInvoiceSumNetto(b2b, f.invoice.positions);
    f.invoice.sumBrutto = calculateInvoiceSumBrutto(b2b, f.invoice.positions);
    const auto pages = pageTexts(f.build());
    ASSERT_EQ(pages.size(), 1u) << what;
    const QString page = QString::fromStdString(pages[0]);
    long long lineCents = 0;
    int rows = 0;
    // Counts the rows as it goes; without the check of the count below, a row that the pattern
    // missed would go unnoticed.
    for (auto it = row.globalMatch(page); it.hasNext(); ++rows) {
      const auto m = it.next();
      const Line& l = lines[m.captured(1).toInt() - 1];
      const std::string shown = m.captured(0).trimmed().toStdString();
      EXPECT_EQ(m.captured(2).toStdString(), l.quantity) << what << ": " << shown;
      EXPECT_EQ(m.captured(3).toStdString() + " €", l.unit) << what << ": " << shown;
      EXPECT_EQ(m.captured(4).toStdString() + " €", l.amount) << what << ": " << shown;
      const Decimal amount = printed(m.captured(4));
      // Works from the text of the page alone, as a reader with a calculator would, so a figure
      // that was shortened only for printing is noticed.
      EXPECT_EQ(productCents(printed(m.captured(2)), printed(m.captured(3))), amount.digits)
          << what << ": " << shown;
      lineCents += amount.digits;
    }
    EXPECT_EQ(rows, 5) << what << "\n" << pages[0];
    // The lines' amounts are the net (business) or the total (consumer); net and tax
    // make the total.
    const QRegularExpression sums(QStringLiteral(
        "Nettobetrag: (\\d+,\\d\\d) €.*Umsatzsteuer \\(19,00 %\\): (\\d+,\\d\\d) €.*"
        "Summe: (\\d+,\\d\\d) €"),
                                  QRegularExpression::DotMatchesEverythingOption);
    const auto m = sums.match(page);
    // The captures below are empty without a match, and empty figures would read as zero and agree
    // with each other.
    ASSERT_TRUE(m.hasMatch()) << what << "\n" << pages[0];
    const long long net = printed(m.captured(1)).digits, tax = printed(m.captured(2)).digits,
                    total = printed(m.captured(3)).digits;
    // The five amounts add up to 1665 + 100 + 4998 + 1393 + 3361 = 11517 cents, so 115,17 is
    // expected as the net for a business and as the total for a consumer.
    EXPECT_EQ(b2b ? net : total, lineCents) << what;
    EXPECT_EQ(net + tax, total) << what;
  }
}

// An invoice stored with unrounded sums, as they were once kept: it prints its total to
// the cent, the tax lines of its rates rounded each, and the net that makes them add up.
TEST(InvoicePdf, AnInvoiceStoredWithUnroundedSumsPrintsFiguresThatAddUp) {
  for (const auto& c : test::mixedRateInvoices()) {
    InvoiceFixture f;
    f.invoice.b2b = c.b2b;
    f.invoice.positions = c.positions();
    // The sums as they were computed: nothing rounded on the way.
    double net = 0, gross = 0;
    // A business price is net and tax is added; a consumer price is gross and is divided: 119 at
    // 19 % is 100 net.
    for (const auto& l : c.lines) {
      const double amount = l.count * l.price;
      net += c.b2b ? amount : amount / (1 + l.rate / 100);
      gross += c.b2b ? amount * (1 + l.rate / 100) : amount;
    }
    f.invoice.sumNetto = net;
    f.invoice.sumBrutto = gross;
    const auto pages = pageTexts(f.build());
    ASSERT_EQ(pages.size(), 1u) << c.what;
    const std::string total = num::decimalComma(gross);
    EXPECT_TRUE(has(pages[0], "Summe: " + total + " €")) << c.what << "\n" << pages[0];
    long long cents = 0;
    // Each entry holds a rate, the amount it applies to and the tax, written as they are expected
    // in print.
    for (const auto& t : c.taxes) {
      const std::string line = "Umsatzsteuer (" + t[0] + " % aus " + t[1] + " €): " + t[2] + " €";
      EXPECT_TRUE(has(pages[0], line)) << c.what << ": " << line << "\n" << pages[0];
      // Rounded to whole cents, since a decimal figure times 100 can come out a hair below the
      // whole number and would lose a cent if it were cut off.
      cents += std::llround(*num::parseDecimal(t[2]) * 100);
    }
    const QRegularExpression netLine(QStringLiteral("Nettobetrag: (\\d+,\\d\\d) €"));
    const auto m = netLine.match(QString::fromStdString(pages[0]));
    ASSERT_TRUE(m.hasMatch()) << pages[0];
    cents += std::llround(*num::parseDecimal(m.captured(1).toStdString()) * 100);
    // The printed net and the printed taxes must make the printed total. Rounding the stored net
    // by itself could miss this by a cent, as each tax line is rounded separately.
    EXPECT_EQ(cents, std::llround(*num::parseDecimal(total) * 100)) << c.what;
  }
}

// The salutation follows the stored form of address; the letter addresses the reader
// as "Ihnen".
TEST(InvoicePdf, TheSalutationFollowsTheFormOfAddress) {
  struct Case {
    std::optional<std::string> anrede;
    std::optional<std::string> titel;
    std::string firstName, lastName;
    std::string salutation;
  };
  // Upper and lower case and blanks around the form of address do not matter, and an empty title
  // counts as none. A title within the form of address wins over the separate one, so "Herr Prof."
  // with "Dr." prints only "Prof.". Without a last name the first name is used, other forms get
  // the neutral greeting, and without any name the general one is printed.
  const Case cases[] = {
      {"Herr", std::nullopt, "Paul", "Schneider", "Sehr geehrter Herr Schneider,"},
      {"herr ", "", "Paul", "Schneider", "Sehr geehrter Herr Schneider,"},
      {"Frau", std::nullopt, "Ayşe", "Kołodziej", "Sehr geehrte Frau Kołodziej,"},
      {"Frau", "Dr.", "Eva", "Weber", "Sehr geehrte Frau Dr. Weber,"},
      {"Herr Prof.", "Dr.", "Paul", "Schneider", "Sehr geehrter Herr Prof. Schneider,"},
      {"Herr", std::nullopt, "Paul", "", "Sehr geehrter Herr Paul,"},
      {std::nullopt, std::nullopt, "Kim", "Berger", "Guten Tag Kim Berger,"},
      {"", std::nullopt, "", "Berger", "Guten Tag Berger,"},
      {"Divers", std::nullopt, "Kim", "Berger", "Guten Tag Kim Berger,"},
      {"Firma", std::nullopt, "", "", "Sehr geehrte Damen und Herren,"},
  };
  for (const Case& c : cases) {
    InvoiceFixture f;
    f.invoice.customer.anrede = c.anrede;
    f.invoice.customer.titel = c.titel;
    f.invoice.customer.firstName = c.firstName;
    f.invoice.customer.lastName = c.lastName;
    const auto pages = pageTexts(f.build(), false);
    ASSERT_EQ(pages.size(), 1u);
    // The line break ties the greeting to the sentence after it, so nothing may follow the comma.
    EXPECT_TRUE(has(pages[0], c.salutation + "\nwir erlauben uns, Ihnen Folgendes zu berechnen:"))
        << c.anrede.value_or("(none)") << " " << c.lastName << "\n"
        << pages[0];
    EXPECT_FALSE(has(pages[0], "/r ")) << pages[0];
    EXPECT_FALSE(has(pages[0], " ihnen ")) << pages[0];
  }
}

TEST(InvoicePdf, SeveralInvoicesFlowEachFromItsOwnPageAndCancelledOnesAreStamped) {
  // Several invoices in one file are named after the current day, so the clock has to be set for
  // the file name to be known.
  ManualClock clock(DateTime::local(2024, 7, 9, 10).microsecondsSinceEpoch());
  InvoiceFixture f;
  Invoice longOne = f.invoice;
  longOne.invoiceNumber = "R-2024-018";
  // This copy alone is cancelled; the third invoice is copied from the first and has no
  // cancellation date.
  longOne.storno = DateTime::local(2024, 4, 2, 16);
  longOne.positions.clear();
  for (int i = 1; i <= 40; ++i) longOne.positions.push_back(position(i, 1, 10, 11.9, 19));
  Invoice shortOne = f.invoice;
  shortOne.invoiceNumber = "R-2024-019";

  const std::string path =
      PDFApi::generateInvoicePdf({f.invoice, longOne, shortOne}, f.store, false, std::nullopt);
  EXPECT_EQ(std::filesystem::path(path).filename(), "Rechnungen_09_07_2024.pdf");
  const std::string pdf = test::readFile(path);
  const auto pages = pageTexts(pdf);
  // The stamp is turned text and is looked for in the raw reading, the rows and heads in the
  // layout one.
  const auto plain = pageTexts(pdf, false);
  ASSERT_GE(pages.size(), 4u);
  // The loop uses one index for both readings, which holds only if they have the same pages.
  ASSERT_EQ(plain.size(), pages.size());
  EXPECT_TRUE(has(pages.front(), "Rechnungsnummer: R-2024-017"));
  EXPECT_TRUE(has(pages[1], "Rechnungsnummer: R-2024-018"));
  EXPECT_TRUE(has(pages.back(), "Rechnungsnummer: R-2024-019"));
  // The cancelled invoice runs from page 2 to the one before the last; only it is stamped.
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // With four pages this is true for indexes 1 and 2. Adding 1 on the left keeps the unsigned
    // size from being lowered.
    const bool cancelled = i > 0 && i + 1 < pages.size();
    EXPECT_EQ(has(plain[i], "Storniert\n02.04.2024"), cancelled) << "page " << i + 1 << "\n"
                                                                 << plain[i];
    if (i > 1 && cancelled) {
      EXPECT_FALSE(has(pages[i], "Rechnungsnummer:")) << "no head on later pages";
    }
  }
  // The total is the stored one, copied with the invoice: 40 lines at 11,90 would make 476,00. It
  // has to stand on the last page of its own invoice.
  EXPECT_TRUE(has(pages[pages.size() - 2], "Summe: 226,00 €"));
}

TEST(InvoicePdf, RefusesWhatItCannotPrintWithoutWritingAFile) {
  InvoiceFixture f;
  f.invoice.invoiceNumber = "R-ZU-LANG";
  // Far more lines than one document may hold pages for, so the generator has to give up.
  for (int i = 1; i <= 1500; ++i) f.invoice.positions.push_back(position(i, 1, 10, 11.9, 19));
  EXPECT_THROW(PDFApi::generateInvoicePdf({f.invoice}, f.store, false, std::nullopt),
               pdf::PdfError);
  // The number is used by this test alone, so a file of that name could only come from the call
  // above. An empty list of invoices has to be refused too, as the next line checks.
  EXPECT_FALSE(std::filesystem::exists(config::downloadsDir() + "/Rechnung_R-ZU-LANG.pdf"));
  EXPECT_THROW(PDFApi::generateInvoicePdf({}, f.store, false, std::nullopt), pdf::PdfError);
}

TEST(InvoicePdf, AnInvoiceNumberWithPathCharactersStaysInTheDownloadsFolder) {
  InvoiceFixture f;
  f.invoice.invoiceNumber = "../2024/17";
  const std::filesystem::path path =
      PDFApi::generateInvoicePdf({f.invoice}, f.store, false, std::nullopt);
  // If the slashes were kept in the file name, the parent would be another folder. The number on
  // the page must still print unchanged.
  EXPECT_EQ(path.parent_path(), std::filesystem::path(config::downloadsDir()));
  EXPECT_TRUE(has(pageTexts(test::readFile(path.string()))[0], "Rechnungsnummer: ../2024/17"));
}

TEST(InvoicePdf, LetterPaperOnEveryPageOnlyWhenWantedAndPresent) {
  pdf::PdfDocument paperDoc;
  paperDoc.addPage(pdf::PageFormat::a4(), pdf::text("Briefkopf"));
  const std::string paper = paperDoc.bytes();
  InvoiceFixture f;
  // With the two lines of the fixture that makes 40, enough for a second page; one page could not
  // show that the paper is repeated.
  for (int i = 3; i <= 40; ++i) f.invoice.positions.push_back(position(i, 1, 10, 11.9, 19));
  struct Case {
    bool flag;
    std::optional<std::string> paper;
    bool drawn;
  };
  for (const Case& c :
       {Case{true, paper, true}, Case{false, paper, false}, Case{true, std::nullopt, false}}) {
    const std::string pdf = f.build(c.flag, c.paper);
    const int pages = test::pdfPages(pdf);
    EXPECT_GE(pages, 2);
    // The paper is drawn as one image on each page. The expected 0 in the other cases also shows
    // that an invoice has no images of its own, so the code is not counted here.
    EXPECT_EQ(test::pdfImageCount(pdf), c.drawn ? pages : 0)
        << c.flag << " " << c.paper.has_value();
  }
}

TEST(InvoicePdf, LongAndForeignCustomersReadBackWholeAndTheDeliveryDateShowsWhenGiven) {
  struct Case {
    const char* what;
    std::function<void(InvoiceFixture&)> change;
    std::vector<std::string> whole;
    std::vector<std::string> hidden;
  };
  // The expected greeting uses the customer's last name, so its letters are checked in running
  // text as well as in the address.
  std::vector<std::string> foreign = test::foreignLetterLines();
  foreign.push_back("Sehr geehrte Frau Yıldız-Łukasik,");
  const std::vector<Case> cases{
      {"long customer",
       [](InvoiceFixture& f) { test::giveLongAddress(f.invoice.customer); },
       test::longAddressLines(),
       {"Lieferdatum"}},
      {"letters beyond the standard font",
       [](InvoiceFixture& f) { test::giveForeignLetters(f.invoice.customer); },
       foreign,
       {}},
      {"with a delivery date",
       [](InvoiceFixture& f) { f.invoice.deliveryDate = DateTime::local(2024, 2, 28, 23, 30); },
       {"Datum: 05.03.2024", "Lieferdatum: 28.02.2024", "Rechnung"},
       {}},
  };
  // The delivery date among the cases is set to 23:30, so a day worked out in another time zone
  // could come out as the next one or the one before.
  for (const Case& c : cases) {
    InvoiceFixture f;
    c.change(f);
    const std::string pdf = f.build();
    const std::string t = test::flowText(pdf);
    const std::string layout = pageTexts(pdf).front();
    // Either reading may hold the string: a text that is wrapped within its column is broken up by
    // other columns in one of them.
    for (const std::string& s : c.whole)
      EXPECT_TRUE(has(t, s) || has(layout, s)) << c.what << ": " << s << "\n" << t;
    for (const std::string& s : c.hidden) EXPECT_FALSE(has(t, s)) << c.what << ": " << s;
    // Tops grow down the page, so the title has to stay below the number block, however long the
    // address gets.
    EXPECT_GT(test::wordTop(pdf, "Rechnung"), test::wordTop(pdf, "Datum:")) << c.what;
  }
  // The delivery date sits right under the invoice date in the number block.
  InvoiceFixture f;
  f.invoice.deliveryDate = DateTime::local(2024, 2, 28);
  const std::string pdf = f.build();
  // The two dates are one line step of 12 pt apart, and their values start in the same column.
  EXPECT_NEAR(test::wordTop(pdf, "Lieferdatum:") - test::wordTop(pdf, "Datum:"), 12, 0.5);
  EXPECT_NEAR(test::wordLeft(pdf, "28.02.2024"), test::wordLeft(pdf, "05.03.2024"), 0.01);
}

// Near-black pixels of page 1 inside a word's box, rendered at 144 dpi.
int inkUnder(const std::string& pdf, const std::string& word) {
  // Boxes come in points, 72 to the inch. At 144 dpi each point is two pixels, hence the factor 2
  // in the loops below.
  const QString html = QString::fromStdString(test::run(
      "pdftotext", {"-bbox", "-f", "1", "-l", "1", "-enc", "UTF-8", test::pdfFile(pdf), "-"}));
  const QRegularExpression re(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">" +
      QRegularExpression::escape(QString::fromStdString(word)) + "</word>");
  const auto m = re.match(html);
  // A word that is not found gives -1, which fails both comparisons of the caller, so it cannot
  // pass as a word without ink.
  if (!m.hasMatch()) return -1;
  test::TempDir dir;
  // With a single file the program adds no page number, so the picture is found as p.png. The
  // folder has to last until it is loaded.
  test::run("pdftoppm", {"-r", "144", "-f", "1", "-l", "1", "-singlefile", "-png",
                         test::pdfFile(pdf), dir.file("p")});
  const QImage page(QString::fromStdString(dir.file("p.png")));
  int dark = 0;
  for (int y = int(m.captured(2).toDouble() * 2); y < int(m.captured(4).toDouble() * 2); ++y)
    for (int x = int(m.captured(1).toDouble() * 2); x < int(m.captured(3).toDouble() * 2); ++x)
      if (qGray(page.pixel(x, y)) < 110) ++dark;
  return dark;
}

// The stamp lies over the first position; its see-through ink leaves the letters there
// as dark as without it.
TEST(InvoicePdf, TheCancellationStampLeavesTheTextUnderItReadable) {
  InvoiceFixture f;
  f.invoice.positions.front().name = "Apple iPhone 15 Pro";
  // Built before the cancellation date is set, so the two documents differ in the stamp alone.
  const std::string plain = f.build();
  f.invoice.storno = DateTime::local(2024, 4, 2, 16);
  const std::string stamped = f.build();
  EXPECT_TRUE(has(pageTexts(stamped, false).front(), "Storniert\n02.04.2024"));
  for (const char* word : {"Apple", "iPhone"}) {
    const int before = inkUnder(plain, word);
    // Makes sure that there is enough ink to compare; with a count near zero the next check would
    // hold for almost anything.
    ASSERT_GT(before, 20) << word;
    // A stamp that covers letters turns their dark pixels lighter and lowers the count. Of 200
    // dark pixels, 190 have to remain, which leaves room for softened edges.
    EXPECT_GE(inkUnder(stamped, word), before * 95 / 100) << word;
  }
}

}  // namespace
}  // namespace korvanto
