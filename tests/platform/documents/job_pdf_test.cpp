/*
 * Builds the repair order receipt for a sample job and reads the finished PDF back with external
 * tools, so the checks concern what a customer reads or a scanner decodes, not the drawing calls.
 * A test fills a ReceiptFixture, changes the fields it is about, has the PDF generated and
 * compares text, codes, image counts or word positions. Table-driven tests make a new fixture for
 * each case, so one case's change cannot reach the next. The output path depends on the job number
 * and the fixtures share one number, which is why a document's bytes are read before the next one
 * is generated.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "pdf_api/pdf_api.h"
#include "platform/documents/kva_history_fixture.h"
#include "platform/documents/long_values.h"
#include "platform/documents/pdf_tools.h"
#include "platform/pdf/pdf_document.h"
#include "support/test_env.h"

namespace korvanto {
namespace {

// pdftotext -layout with every run of blanks made one blank: label and value of a row
// read as "Label: Wert".
std::string layoutText(const std::string& pdf) {
  QString t = QString::fromStdString(
      test::run("pdftotext", {"-layout", "-enc", "UTF-8", test::pdfFile(pdf), "-"}));
  // Line breaks are not in the pattern and survive. A check can therefore search for "\nAyşe
  // Kołodziej" to prove that nothing stands before the name on its line.
  t.replace(QRegularExpression("[ \\t]+"), " ");
  return t.toStdString();
}

using test::has;

// The id and the name serve different ends: price entries of a device refer to a fault by id
// ("e1"), while the receipt prints the name ("Display").
Error fault(const std::string& id, const std::string& name) {
  Error e;
  e.id = id;
  e.name = name;
  return e;
}

// Starts as a receipt with its ordinary rows filled and the optional ones (approval limit, price,
// loaner, reference, mobile) without data. A test can then switch on a single row and know that
// its own change caused the difference.
struct ReceiptFixture {
  Job job;
  Customer customer = Customer::empty();
  Device device;
  Store store;
  JobPdfExtras extras;

  ReceiptFixture() {
    job.number = "12345";
    job.id = "65f1a2b3c4d5e6f7a8b9";
    // Printed as 05.03.2024, and used again as 2024-03-05 at the end of the local tracking route,
    // so changing it affects both sets of expectations.
    job.createdAt = DateTime::local(2024, 3, 5, 14, 30);
    job.manufacturer = "Apfel";
    job.modell = "Telefon 15 Pro";
    job.imei = "351234567890123";
    job.condition = "Gebraucht";
    job.conditionNotes = "Kratzer";
    job.error = {fault("e1", "Display"), fault("e2", "Akku")};
    job.errorNotes = "flackert";
    job.deviceID = "d1";
    job.storage = "A-12";
    customer.number = "100042";
    customer.anrede = "Frau";
    customer.firstName = "Ayşe";
    customer.lastName = "Kołodziej";
    customer.firm = "Müller GmbH";
    customer.street = "Hauptstraße 12";
    customer.plz = "12345";
    customer.city = "Berlin";
    customer.telephone = "030 1234567";
    store.storeNumber = 1042;
    // Selects the label "IMEI / SN:"; with false the same row is labelled "Seriennummer:".
    store.showIMEI = true;
    // One notice for each way of being chosen. No groups means it prints for this job as it is;
    // "Akku" with errorBased matches the name of the second fault; "d9" without errorBased does
    // not match the job's deviceID "d1", so that text must stay off the receipt.
    store.storeNotices = std::vector<StoreNotice>{
        {.groups = {},
         .message = "Für Datenverlust wird keine Haftung übernommen.",
         .errorBased = false},
        {.groups = {"Akku"}, .message = "Akkus sind Verschleißteile.", .errorBased = true},
        {.groups = {"d9"}, .message = "Gilt für ein anderes Gerät.", .errorBased = false},
    };
  }

  // The defaults give a plain receipt. Flag and paper are separate arguments because the letter
  // paper is drawn only when both are given, and the tests need to set one without the other.
  std::string build(bool withLetterPaper = false,
                    const std::optional<std::string>& paper = std::nullopt) const {
    // Returns the bytes rather than the path, since the next build for the same job number writes
    // to the same path and would replace what a test is still looking at.
    return test::readFile(
        PDFApi::generateJobPdf(job, customer, device, withLetterPaper, paper, store, extras));
  }
};

// The image only has to be a valid PNG: the test that uses it counts embedded images and does not
// look at pixels.
std::string signaturePng() {
  return test::pngBytes(200, 80, 0x00000000);  // transparent, as the pad leaves it
}

TEST(JobReceipt, PrintsHeaderDeviceConditionNoticesAndCodes) {
  ReceiptFixture f;
  // Calls the generator directly instead of build() because the path itself is checked here, and
  // because this covers the call that leaves out the extras argument.
  const std::string path =
      PDFApi::generateJobPdf(f.job, f.customer, f.device, false, std::nullopt, f.store);
  // Only the part after the last slash is compared, so the test does not depend on the folder the
  // document is written to.
  EXPECT_EQ(path.substr(path.rfind('/') + 1), "Auftrag_12345.pdf");
  const std::string pdf = test::readFile(path);
  EXPECT_EQ(test::pdfPages(pdf), 1);
  const std::string t = layoutText(pdf);
  // Labels are kept in the expected texts where a bare value would prove little: "12345" is both
  // the job number and the postcode, so only "Auftragsnummer: 12345" shows that the number is in
  // its own row.
  for (const char* line : {"Werkstattnummer 1042",
                           "Müller GmbH",
                           "Frau Ayşe Kołodziej",
                           "Hauptstraße 12",
                           "12345 Berlin",
                           "Auftragsnummer: 12345",
                           "Kundennummer: 100042",
                           "Telefonnummer: 030 1234567",
                           "Datum: 05.03.2024",
                           "Lagerfach: A-12",
                           "Reparaturauftrag",
                           "Hersteller: Apfel",
                           "Gerät: Telefon 15 Pro",
                           "IMEI / SN: 351234567890123",
                           "Mitgeliefertes Zubehör: Keins",
                           "Zustand: Gebraucht (Kratzer)",
                           "Fehlerbeschreibung: Display, Akku (flackert)",
                           "Hinweis",
                           "Für Datenverlust wird keine Haftung übernommen.",
                           "Akkus sind Verschleißteile.",
                           "Auftrag erteilt:",
                           "Gerät zurückerhalten:"})
    EXPECT_TRUE(has(t, line)) << line << "\n" << t;
  // These labels belong to rows for which the fixture has no data. Searching for the label rather
  // than a value also catches a row printed with an empty value.
  for (const char* absent : {"Referenz:", "Mobilnummer:", "Gilt für ein anderes Gerät.",
                             "Leihgerät:", "Reparaturfreigabe bis:", "Voraussichtlicher Preis:"})
    EXPECT_FALSE(has(t, absent)) << absent;
  auto codes = test::decodeCodes(pdf);
  // The decoder's order is not part of what is tested. Sorting puts "CODE-128" before "QR-Code",
  // so the expected list can be written in one fixed order.
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, (std::vector<std::string>{"CODE-128:351234567890123",
                                             "QR-Code:jb-65f1a2b3c4d5e6f7a8b9"}));
  // Two codes were just decoded from this page and yet it holds no image, so the codes are drawn
  // as shapes. The image counts for letter paper and signatures rely on this zero.
  EXPECT_EQ(test::pdfImageCount(pdf), 0);
}

TEST(JobReceipt, OptionalRowsFollowTheirData) {
  // Each case makes one change to a fresh fixture. Listing hidden texts matters as much as the
  // shown ones, because a row without data must vanish together with its label.
  struct Case {
    const char* what;
    std::function<void(ReceiptFixture&)> change;
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
  };
  // The two amounts follow different rules. repairCost is text and gives a row only when it reads
  // as a nonzero number with a decimal point: "150" prints as 150,00 Euro, while "0", "0.00",
  // "abc" and "150,00" drop the row. jobSum is a number, and even -3 is printed.
  const Case cases[] = {
      {"approval 150",
       [](ReceiptFixture& f) { f.job.repairCost = "150"; },
       {"Reparaturfreigabe bis: 150,00 Euro"},
       {}},
      {"approval 0",
       [](ReceiptFixture& f) { f.job.repairCost = "0"; },
       {},
       {"Reparaturfreigabe bis:"}},
      {"approval 0.00",
       [](ReceiptFixture& f) { f.job.repairCost = "0.00"; },
       {},
       {"Reparaturfreigabe bis:"}},
      {"approval abc",
       [](ReceiptFixture& f) { f.job.repairCost = "abc"; },
       {},
       {"Reparaturfreigabe bis:"}},
      {"approval with comma",
       [](ReceiptFixture& f) { f.job.repairCost = "150,00"; },
       {},
       {"Reparaturfreigabe bis:"}},
      {"job sum",
       [](ReceiptFixture& f) { f.job.jobSum = 1234.5; },
       {"Voraussichtlicher Preis: 1234,50 Euro"},
       {}},
      {"negative job sum",
       [](ReceiptFixture& f) { f.job.jobSum = -3; },
       {"Voraussichtlicher Preis: -3,00 Euro"},
       {}},
      {"price from the device",
       [](ReceiptFixture& f) {
         // With no jobSum set, the price is added up from the device's entries for the job's
         // faults: 89.9 for e1 plus 30 for e2 gives 119,90. The second entry counts although its
         // enabled flag is false.
         f.device.errorPrices =
             std::vector<ErrorPrice>{{.error = "e1", .repairPrice = 89.9, .enabled = true},
                                     {.error = "e2", .repairPrice = 30, .enabled = false}};
       },
       {"Voraussichtlicher Preis: 119,90 Euro"},
       {}},
      {"empty IMEI, serial number wording",
       [](ReceiptFixture& f) {
         // Two changes meet in one row: the label follows showIMEI, and the empty value is
         // replaced by "unbekannt" instead of leaving the row out.
         f.job.imei = "";
         f.store.showIMEI = false;
       },
       {"Seriennummer: unbekannt"},
       {"IMEI / SN:"}},
      {"loaner",
       [](ReceiptFixture& f) {
         f.extras.loaner = Loaner{{.name = "Leihhandy 3", .imei = "990000862471854"}};
       },
       {"Leihgerät: Leihhandy 3 - 990000862471854"},
       {}},
      {"no salutation, no firm, reference and mobile",
       [](ReceiptFixture& f) {
         // An empty salutation must not leave a blank in front of the name, which the leading "\n"
         // in the expected text checks. Reference and mobile number have no row until they are set
         // here.
         f.customer.anrede = "";
         f.customer.firm = std::nullopt;
         f.job.reference = "RMA-7";
         f.customer.mobile = "0171 2345678";
       },
       {"\nAyşe Kołodziej", "Referenz: RMA-7", "Mobilnummer: 0171 2345678"},
       {"Müller GmbH", "Frau"}},
      {"no notice applies: no heading either",
       [](ReceiptFixture& f) {
         // The heading "Hinweis" depends on there being a notice to print, so it has to go along
         // with the last one. The additions replace the default "Keins".
         f.store.storeNotices = std::nullopt;
         f.job.additions = "Hülle, Ladekabel";
       },
       {"Mitgeliefertes Zubehör: Hülle, Ladekabel", "Auftrag erteilt:"},
       {"Haftung", "Hinweis"}},
      {"nothing said about the condition or the faults",
       [](ReceiptFixture& f) {
         // The single blank in errorNotes is deliberate: notes made of blanks count as empty,
         // otherwise the fault row would appear with nothing readable in it.
         f.job.condition = "";
         f.job.conditionNotes = "";
         f.job.error.clear();
         f.job.errorNotes = " ";
       },
       {"Mitgeliefertes Zubehör: Keins"},
       {"Zustand:", "Fehlerbeschreibung:"}},
      {"notes without a condition",
       [](ReceiptFixture& f) { f.job.condition = ""; },
       {"Zustand: (Kratzer)"},
       {}},
  };
  for (const Case& c : cases) {
    ReceiptFixture f;
    c.change(f);
    const std::string t = layoutText(f.build());
    for (const auto& s : c.shown) EXPECT_TRUE(has(t, s)) << c.what << ": " << s << "\n" << t;
    for (const auto& s : c.hidden) EXPECT_FALSE(has(t, s)) << c.what << ": " << s;
  }
  // Without a salutation the name line starts with the first name at the text inset.
  for (const std::optional<std::string>& anrede :
       {std::optional<std::string>(""), std::optional<std::string>()}) {
    // An empty and an unset salutation must give the same line. The left edge is measured because
    // a leftover separating blank would shift the word to the right; the tolerance of 0.01 leaves
    // no room for that.
    ReceiptFixture f;
    f.customer.anrede = anrede;
    EXPECT_NEAR(test::wordLeft(f.build(), "Ayşe"), 79, 0.01);
  }
}

TEST(JobReceipt, LetterPaperAndSignaturesAreDrawnOnlyWhenGivenAndWanted) {
  // The letter paper is made with the project's own PDF writer, so the test needs no sample file
  // on disk.
  pdf::PdfDocument paperDoc;
  paperDoc.addPage(pdf::PageFormat::a4(), pdf::text("Briefkopf"));
  const std::string paper = paperDoc.bytes();
  struct Case {
    bool flag;
    std::optional<std::string> paper;
    bool signatures;
    int images;
  };
  // Covers flag and paper in combination: only both together add an image. The last case has two
  // signatures and no paper, so its count of 2 comes from the signatures alone.
  for (const Case& c : {Case{true, paper, false, 1}, Case{false, paper, false, 0},
                        Case{true, std::nullopt, false, 0}, Case{false, std::nullopt, true, 2}}) {
    ReceiptFixture f;
    if (c.signatures)
      f.extras = {.createdImageBytes = signaturePng(), .finishedImageBytes = signaturePng()};
    EXPECT_EQ(test::pdfImageCount(f.build(c.flag, c.paper)), c.images)
        << c.flag << " " << c.paper.has_value() << " " << c.signatures;
  }
}

// The receipt names where the customer follows the repair. Only a web address goes into
// the QR code (a phone opens it); without one the code stays what the shop scans.
TEST(JobReceipt, NamesTheTrackingAddressAndItsCodeLeadsThereOnlyOnTheWeb) {
  struct Case {
    std::optional<std::string> frontEnd;
    std::vector<std::string> shown;
    std::string code;
  };
  // With a web address, the shop id and job number are appended to it, and the same link is
  // printed and encoded in the QR code. Without one, the local route with the job's date is
  // printed, and the QR code holds the job id behind "jb-". "status.example.de" lacks the scheme
  // and takes the second way.
  const Case cases[] = {
      {std::nullopt,
       {"Reparaturstatus: korvanto --route /frontend/customer/store/shop7/12345/2024-03-05",
        "(auf dem Computer der Werkstatt)"},
       "QR-Code:jb-65f1a2b3c4d5e6f7a8b9"},
      {"https://status.example.de/auftrag",
       {"Reparaturstatus: https://status.example.de/auftrag/shop7/12345//",
        "https://status.example.de/auftrag/shop7/12345// (oder QR-Code scannen)"},
       "QR-Code:https://status.example.de/auftrag/shop7/12345//"},
      // Not a web address: treated as unset.
      {"status.example.de",
       {"Reparaturstatus: korvanto --route /frontend/customer/store/shop7/12345/2024-03-05"},
       "QR-Code:jb-65f1a2b3c4d5e6f7a8b9"},
  };
  for (const Case& c : cases) {
    // Has to be in place before the document is built. It lives for one pass of the loop, so no
    // case sees the address of the case before.
    test::ScopedEnv frontEnd("KORVANTO_CUSTOMER_FRONTEND_URL", c.frontEnd);
    ReceiptFixture f;
    f.store.id = "shop7";
    const std::string pdf = f.build();
    // Rows as laid out, and the value as it reads over its wrapped lines.
    const std::string t = layoutText(pdf) + "\n" + test::flowText(pdf);
    // A text counts as shown when either reading contains it. The layout reading keeps the label
    // beside its value; the flowing one joins a long address that wraps in its column.
    for (const auto& s : c.shown)
      EXPECT_TRUE(has(t, s)) << c.frontEnd.value_or("-") << ": " << s << "\n" << t;
    auto codes = test::decodeCodes(pdf);
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<std::string>{"CODE-128:351234567890123", c.code}))
        << c.frontEnd.value_or("-");
    EXPECT_EQ(test::pdfPages(pdf), 1);
  }
}

TEST(JobReceipt, PrintingTwiceLeavesOneFileWithTheNewerDocument) {
  ReceiptFixture f;
  const std::string first =
      PDFApi::generateJobPdf(f.job, f.customer, f.device, false, std::nullopt, f.store);
  // The model is changed and the job number is not, so the file name stays the same. "Gerät:
  // Telefon 16" does not occur in the first document, which makes finding it proof that the
  // content was replaced.
  f.job.modell = "Telefon 16";
  const std::string second =
      PDFApi::generateJobPdf(f.job, f.customer, f.device, false, std::nullopt, f.store);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(has(layoutText(test::readFile(second)), "Gerät: Telefon 16"));
}

// Every value reads back whole, wrapped in its column, letters and pictographs as typed,
// never a "?" for a character; a long address
// pushes the title down instead of running into it.
TEST(JobReceipt, LongValuesWrapWholeAndEveryLetterPrints) {
  struct Case {
    const char* what;
    std::function<void(ReceiptFixture&)> change;
    std::vector<std::string> whole;
  };
  const std::string accessories =
      "Originalverpackung, Ladekabel USB-C auf Lightning, 45-W-Netzteil, Stift mit "
      "Ersatzspitzen, Schutzhülle aus Leder (braun), Displayschutzfolie, SIM-Karten-Werkzeug";
  // The expected address lines come from the same helper header that fills the customer, so the
  // two have to be changed together there.
  std::vector<std::string> longWhole = test::longAddressLines();
  longWhole.push_back(accessories);
  const std::vector<Case> cases{
      {"long customer and accessories",
       [&](ReceiptFixture& f) {
         test::giveLongAddress(f.customer);
         f.job.additions = accessories;
       },
       longWhole},
      {"letters beyond the standard font",
       [](ReceiptFixture& f) { test::giveForeignLetters(f.customer); }, test::foreignLetterLines()},
      // As typed at the kiosk.
      {"a pictograph in the name",
       [](ReceiptFixture& f) { f.customer.firstName = "Lena😀"; },
       {"Frau Lena😀 Kołodziej"}},
  };
  for (const Case& c : cases) {
    ReceiptFixture f;
    c.change(f);
    const std::string pdf = f.build();
    // Flowing text is needed here: in the layout reading, a value that wraps would be interrupted
    // by whatever stands beside it in the other column.
    const std::string t = test::flowText(pdf);
    for (const std::string& s : c.whole) EXPECT_TRUE(has(t, s)) << c.what << ": " << s << "\n" << t;
    // This works only as long as no sample value contains a question mark itself; keep it that way
    // when adding a case.
    EXPECT_FALSE(has(t, "?")) << c.what << "\n" << t;
    // Positions are measured from the top of the page, so greater means further down. A missing
    // title yields -1 and fails the check as well.
    EXPECT_GT(test::wordTop(pdf, "Reparaturauftrag"), test::wordTop(pdf, "Kundennummer:"))
        << c.what;
  }
  ReceiptFixture f;
  test::giveLongAddress(f.customer);
  const std::string pdf = f.build();
  // Compares against a word of the long address itself. The title's top edge must be more than 12
  // points below that word's top edge, so the two cannot share a line.
  EXPECT_GT(test::wordTop(pdf, "Reparaturauftrag"), test::wordTop(pdf, "Ziegelei") + 12);
}

}  // namespace
}  // namespace korvanto
