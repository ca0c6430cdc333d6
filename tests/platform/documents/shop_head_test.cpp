/*
 * Builds six kinds of shop documents and checks when the shop's name, address, contact and tax
 * lines are printed at their top. The table from documentKinds gives the different generators one
 * signature, so the tests can loop over kinds, the letter paper switch and the paper itself. Each
 * built document is loaded with readFile and read back as text, word positions, pictures or page
 * count. ShopFixture supplies the shop data and kShopLines the lines expected from them.
 */
#include <gtest/gtest.h>

#include <functional>

#include "pdf_api/pdf_api.h"
#include "platform/documents/kva_history_fixture.h"
#include "platform/pdf/layout.h"
#include "platform/pdf/pdf_document.h"

namespace korvanto {
namespace {

using test::has;

// Every kind of A4 document, built for the fixture's job with or without letter paper
// (the delivery note never has any).
struct DocumentKind {
  // Appears in failure messages, but the tax number test also searches it for "Rechnung" to
  // recognise invoices, so renaming a kind can change what is tested.
  const char* name;
  bool takesLetterPaper;
  // Takes the fixture, whether letter paper is asked for, and the paper's PDF bytes (nullopt when
  // the shop has none). The result is passed to test::readFile to get the document's bytes.
  std::function<std::string(const test::JobDocumentFixture&, bool,
                            const std::optional<std::string>&)>
      build;
};

// One position at 119 gross with 19 percent tax, which makes 100 net. The sums are set by hand and
// must be changed along with the position.
Invoice invoiceFor(const test::JobDocumentFixture& f) {
  Invoice invoice;
  invoice.invoiceNumber = "R-17";
  invoice.id = "66a0b1c2d3e4f5a6b7c8";
  invoice.date = DateTime::local(2024, 3, 5, 9, 15);
  invoice.customer = f.customer;
  InvoicePosition p;
  p.number = 1;
  p.count = 1;
  p.b2c = 119;
  p.tax = 19;
  p.name = "Display";
  invoice.positions = {p};
  invoice.sumNetto = 100;
  invoice.sumBrutto = 119;
  return invoice;
}

// The order matters: tests below take entry 0 as the job document and entry 3 as the plain
// invoice.
std::vector<DocumentKind> documentKinds() {
  return {
      {"Auftrag", true,
       [](const auto& f, bool with, const auto& paper) {
         return PDFApi::generateJobPdf(f.job, f.customer, Device{}, with, paper, f.store);
       }},
      {"Kostenvoranschlag", true,
       [](const auto& f, bool with, const auto& paper) {
         Kva kva;
         kva.kvaPrice = 89;
         return PDFApi::generateKvaPdf(kva, f.job, f.customer, f.store, with, paper);
       }},
      {"Historie", true,
       [](const auto& f, bool with, const auto& paper) {
         return PDFApi::generateHistoriePdf(f.job, f.customer, with, paper, f.store, {});
       }},
      {"Rechnung", true,
       [](const auto& f, bool with, const auto& paper) {
         return PDFApi::generateInvoicePdf({invoiceFor(f)}, f.store, with, paper);
       }},
      {"Stornierte Rechnung", true,
       [](const auto& f, bool with, const auto& paper) {
         Invoice invoice = invoiceFor(f);
         // The cancellation date is the sole difference from the invoice above.
         invoice.storno = DateTime::local(2024, 3, 6, 10, 0);
         return PDFApi::generateInvoicePdf({invoice}, f.store, with, paper);
       }},
      {"Lieferschein", false,
       [](const auto& f, bool, const auto&) {
         // The letter paper arguments are ignored, so this document comes out the same way
         // whatever a test passes for them.
         DeliveryNote note;
         note.target = {.firm = "Partner Service GmbH", .street = "Werkstraße 3",
                        .plzCity = "04109 Leipzig"};
         note.goal = "Reparatur";
         return PDFApi::generateDeliveryNote(note, f.job, "4711", "", f.store,
                                             MyUser{.firstName = "Lena", .lastName = "Vogt"});
       }},
  };
}

// Fills in the shop data on top of the shared job fixture. The base fixture without these values
// stands for a shop with no data.
struct ShopFixture : test::JobDocumentFixture {
  ShopFixture() {
    store.storeName = "Handyklinik Süd";
    store.street = "Marktplatz 7";
    store.plz = "80331";
    store.city = "München";
    store.telephoneNumber = "089 123456";
    store.email = "service@handyklinik.example";
  }
};

// What the head should make of ShopFixture's values: postcode and town share a line, telephone and
// e-mail get a label. Change both together.
const std::vector<std::string> kShopLines{"Handyklinik Süd", "Marktplatz 7", "80331 München",
                                          "Telefon: 089 123456",
                                          "E-Mail: service@handyklinik.example"};

// Returns the bytes of a one-page PDF, not a path. Its word "Briefkopf" is none of the shop lines,
// so it cannot be mistaken for a printed head.
std::string letterPaper() {
  pdf::PdfDocument paper;
  paper.addPage(pdf::PageFormat::a4(), pdf::text("Briefkopf"));
  return paper.bytes();
}

TEST(ShopHead, EveryDocumentWithoutLetterPaperNamesTheShopAboveTheAddress) {
  // Asked for letter paper the shop does not have, or not asked for it: the head.
  for (const DocumentKind& kind : documentKinds()) {
    for (const bool asked : {false, true}) {
      ShopFixture f;
      const std::string pdf = test::readFile(kind.build(f, asked, std::nullopt));
      const std::string t = test::layoutText(pdf);
      for (const std::string& line : kShopLines)
        EXPECT_TRUE(has(t, line)) << kind.name << " " << asked << ": " << line << "\n" << t;
      // Above the address block, which stays where it was.
      const double head = test::wordTop(pdf, "Marktplatz");
      const double address = test::wordTop(pdf, "Werkstattnummer");
      // Positions grow down the page, so the head has to lie between 30 and the row of the
      // workshop number.
      EXPECT_GT(head, 30) << kind.name;
      EXPECT_LT(head, address) << kind.name;
      EXPECT_TRUE(has(t, "Werkstattnummer 1042")) << kind.name;
    }
  }
}

TEST(ShopHead, LetterPaperCarriesTheShopInstead) {
  // Printed on it, or on plain paper by a shop that has letter paper (its pre-printed
  // stock carries the head): no head of ours.
  const std::string paper = letterPaper();
  for (const DocumentKind& kind : documentKinds()) {
    // The delivery note would still print the head here, since its builder passes no paper on.
    if (!kind.takesLetterPaper) continue;
    for (const bool asked : {true, false}) {
      ShopFixture f;
      const std::string pdf = test::readFile(kind.build(f, asked, paper));
      const std::string t = test::layoutText(pdf);
      for (const std::string& line : kShopLines)
        EXPECT_FALSE(has(t, line)) << kind.name << " " << asked << ": " << line;
      // Paper that is asked for shows up as exactly one picture. When it is not asked for there is
      // none, although the shop has paper.
      EXPECT_EQ(test::pdfImageCount(pdf), asked ? 1 : 0) << kind.name;
    }
  }
}

// A missing value must take its label with it, and a missing street must not pull the town line
// down too.
TEST(ShopHead, LeavesOutWhatTheShopDataLack) {
  ShopFixture f;
  f.store.telephoneNumber.clear();
  f.store.street.clear();
  const std::string t = test::layoutText(test::readFile(documentKinds()[0].build(f, false, {})));
  EXPECT_TRUE(has(t, "Handyklinik Süd"));
  EXPECT_TRUE(has(t, "80331 München"));
  EXPECT_FALSE(has(t, "Telefon:"));
  EXPECT_TRUE(has(t, "E-Mail: service@handyklinik.example"));

  // A shop without any shop data prints no head at all, and nothing breaks.
  test::JobDocumentFixture bare;
  for (const DocumentKind& kind : documentKinds()) {
    const std::string text = test::layoutText(test::readFile(kind.build(bare, false, {})));
    EXPECT_FALSE(has(text, "Telefon:")) << kind.name;
    EXPECT_FALSE(has(text, "E-Mail:")) << kind.name;
    EXPECT_TRUE(has(text, "Werkstattnummer 1042")) << kind.name;
  }
}

// The invoice's head names the shop's tax number (as "USt-IdNr." for a VAT id); the other
// documents, and an invoice on letter paper, do not.
TEST(ShopHead, AnInvoiceWithoutLetterPaperNamesTheShopsTaxNumber) {
  struct Case {
    const char* given;
    const char* line;  // nullptr: none
  };
  // A number starting with DE is expected as a VAT id, one of digits and slashes as a tax number.
  // Blanks around the value are not printed, and a value of blanks counts as none.
  const std::vector<Case> cases = {
      {"DE123456789", "USt-IdNr.: DE123456789"},
      {" 143/123/45678 ", "Steuernummer: 143/123/45678"},
      {"", nullptr},
      {"   ", nullptr},
  };
  for (const Case& c : cases) {
    // Adds the tax number to failure messages, which otherwise name just the kind of document.
    SCOPED_TRACE(c.given);
    for (const DocumentKind& kind : documentKinds()) {
      // True for "Rechnung" and "Stornierte Rechnung", so a cancelled invoice must show the tax
      // number as well.
      const bool invoice = std::string(kind.name).find("Rechnung") != std::string::npos;
      ShopFixture f;
      f.store.taxNumber = c.given;
      const std::string t = test::layoutText(test::readFile(kind.build(f, false, std::nullopt)));
      // The other branch covers two cases: an invoice of a shop without a number, and the
      // remaining kinds even when there is one.
      if (c.line && invoice) {
        EXPECT_TRUE(has(t, c.line)) << kind.name << "\n" << t;
      } else {
        EXPECT_FALSE(has(t, "Steuernummer:")) << kind.name;
        EXPECT_FALSE(has(t, "USt-IdNr.:")) << kind.name;
      }
      // Shows that the head itself was printed, so a missing tax line is not merely the result of
      // a missing head.
      EXPECT_TRUE(has(t, "E-Mail: service@handyklinik.example")) << kind.name;
    }
  }
  // A shop from before the field, and an invoice on letter paper: no line.
  ShopFixture f;
  EXPECT_FALSE(has(test::layoutText(test::readFile(documentKinds()[3].build(f, false, {}))),
                   "Steuernummer"));
  // With a number set, the letter paper is the one reason left for the line to be absent.
  f.store.taxNumber = "DE123456789";
  EXPECT_FALSE(has(test::layoutText(test::readFile(documentKinds()[3].build(f, true, letterPaper()))),
                   "USt-IdNr."));
}

TEST(ShopHead, FlowingDocumentsRepeatTheHeadOnEveryPage) {
  ShopFixture f;
  Invoice invoice = invoiceFor(f);
  // Copies the single position until there are 60, enough to run over one page. The sums stay at
  // 100 and 119, as this test does not look at them.
  invoice.positions.resize(60, invoice.positions.front());
  const std::string pdf =
      test::readFile(PDFApi::generateInvoicePdf({invoice}, f.store, false, std::nullopt));
  // On a single page the count below would prove nothing about repeating, so the test stops here.
  ASSERT_GT(test::pdfPages(pdf), 1);
  // Equality also rules out a second mention of the shop's name on a page.
  EXPECT_EQ(test::count(test::layoutText(pdf), "Handyklinik Süd"),
            static_cast<std::size_t>(test::pdfPages(pdf)));
}

}  // namespace
}  // namespace korvanto
