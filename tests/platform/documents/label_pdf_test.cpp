/*
 * Checks the small labels for jobs, spare parts and maintenance, all 144 x 72 points, by reading
 * text, word positions and codes back from the PDF. Helpers read a single page, since one document
 * may hold several labels and a pickup slip with different content. Job labels are built in memory
 * or sent to a printer that writes to a file, while part and maintenance labels are written to a
 * path that is returned. Much of the checking is about space: long values must shrink, wrap or be
 * cut without running into their neighbours. The status page test changes cached settings and has
 * to reload them on both sides of the change.
 */
#include <gtest/gtest.h>

#include <QRectF>
#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>

#include "core/config.h"
#include "pdf_api/pdf_api.h"
#include "platform/documents/pdf_tools.h"
#include "platform/pdf/layout.h"
#include "platform/pdf/printer.h"
#include "support/test_env.h"

namespace korvanto {
namespace {

using test::has;

// Text of one page (from 1), each run of blanks and line breaks made one blank.
std::string pageText(const std::string& pdf, int page) {
  const std::string n = std::to_string(page);
  QString t = QString::fromStdString(
      test::run("pdftotext", {"-f", n, "-l", n, "-enc", "UTF-8", test::pdfFile(pdf), "-"}));
  // The pattern includes line breaks, so a phrase is found even when the label wraps it. In
  // return, this text cannot tell on which line something stands; pdfLines is used where that
  // matters.
  return t.replace(QRegularExpression("\\s+"), " ").trimmed().toStdString();
}

// Codes zbarimg finds on one page, sorted.
std::vector<std::string> codesOn(const std::string& pdf, int page) {
  // The folder must outlive both tools: one writes the page image into it and the other reads it
  // from there.
  test::TempDir dir;
  const std::string n = std::to_string(page);
  // The high resolution is needed for the small codes: at 600 dpi a label of 144 x 72 points
  // becomes 1200 x 600 pixels. With -singlefile the image is named exactly p.png, without a page
  // number, so the next command can find it.
  test::run("pdftoppm", {"-r", "600", "-f", n, "-l", n, "-singlefile", "-png", test::pdfFile(pdf),
                         dir.file("p")});
  std::vector<std::string> codes;
  // Each found code is one line of kind and content, such as "QR-Code:jb-...", which is the form
  // the expected lists use.
  const QString out = QString::fromStdString(test::run("zbarimg", {"-q", dir.file("p.png")}));
  for (const QString& line : out.split('\n', Qt::SkipEmptyParts))
    codes.push_back(line.toStdString());
  std::sort(codes.begin(), codes.end());
  return codes;
}

// Describes a job at a shop without a branch. Tests fill the branch or switch the label style as
// they need.
struct JobFixture {
  Job job;
  Customer customer = Customer::empty();
  std::optional<Branch> branch;
  Store store;

  JobFixture() {
    job.number = "12345";
    job.id = "65f1a2b3c4d5e6f7a8b9";
    job.createdAt =
        DateTime::utc(2024, 3, 5, 23, 30);  // 6 March in Berlin; labels print the stored day
    job.storage = "A-12";
    job.modell = "Telefon 15 Pro";
    job.imei = "351234567890123";
    customer.firstName = "Ayşe";
    customer.lastName = "Kołodziej";
    customer.telephone = "030 1234567";
    store.storeNumber = 1042;
    store.street = "Hauptstraße 12";
    store.plz = "12345";
    store.city = "Berlin";
    // Style 2 is the standard label with names, storage and model. Style 1 additionally prints the
    // contact details.
    store.etikettStyle = 2;
  }
  std::string build(bool withPickupSlip) const {
    // Gives the bytes directly, without a file or printer, so these tests need no Downloads
    // folder.
    return PDFApi::buildJobLabelPdf(job, customer, branch, store, withPickupSlip);
  }
};

TEST(JobLabels, OneLabelOrThreeAndTheSlipGoToThePrinterUnderTheJobsName) {
  test::TempDir dir;
  for (const bool withSlip : {false, true}) {
    JobFixture f;
    const std::string pdf = f.build(withSlip);
    // With the slip the document is three labels plus the slip itself, four pages; without it
    // there is a single label.
    const int pages = withSlip ? 4 : 1;
    ASSERT_EQ(test::pdfPages(pdf), pages);
    EXPECT_EQ(test::pdfPageSize(pdf), "144 x 72 pts");
    // Checks both directions on each page: the slip's title has to be on page 4 when wanted and
    // must not appear on a label.
    for (int p = 1; p <= pages; ++p)
      EXPECT_EQ(has(pageText(pdf, p), "Reparatur-Abholschein"), withSlip && p == 4)
          << withSlip << " page " << p;
    EXPECT_EQ(test::decodeCodes(pdf), std::vector<std::string>{"QR-Code:jb-65f1a2b3c4d5e6f7a8b9"});

    const std::string out = dir.file(withSlip ? "mit.pdf" : "ohne.pdf");
    PdfFilePrinter printer(out);
    // The same labels now take the printing route. Page count and page size are checked again on
    // the result, because this route must not scale or merge the small pages.
    PDFApi::generateJobLabelPdf(f.job, f.customer, f.branch, f.store, withSlip, printer);
    const std::string printed = test::readFile(out);
    EXPECT_EQ(test::pdfPages(printed), pages);
    EXPECT_EQ(test::pdfPageSize(printed), "144 x 72 pts");
    // The job name given to the printer ends up in the document information of the file, where
    // pdfinfo shows it.
    EXPECT_TRUE(has(test::run("pdfinfo", {test::pdfFile(printed)}), "Etiketten_12345"));
  }
}

TEST(JobLabels, TheImeiIsNeverCutBesideALargeCompartment) {
  // pdftotext may break a shrunk or wrapped IMEI at the line end: digits are read back
  // from the page with every blank and break taken out.
  struct Case {
    long long style;
    std::string storage;
    std::string imei;
  };
  // Pairs the two styles with short, long and missing storage names and with a serial number
  // longer than an IMEI, since number and compartment compete for the same width.
  const Case cases[] = {
      {1, "Fach A1", "351234567890123"},
      {2, "Fach A1", "351234567890123"},
      {1, "Regal 12 Fach A1", "351234567890123"},
      {1, "Fach A1", "SN-ABCDEFGH12345678XYZ"},
      {2, "", "351234567890123"},
  };
  for (const Case& c : cases) {
    JobFixture f;
    f.store.etikettStyle = c.style;
    f.job.storage = c.storage;
    f.job.imei = c.imei;
    std::string t = pageText(f.build(false), 1);
    // pageText has already turned line breaks into blanks, so removing blanks is enough to join a
    // wrapped number again.
    t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
    EXPECT_TRUE(has(t, c.imei)) << c.style << " " << c.storage << " " << c.imei << ": " << t;
    std::string storage = c.storage;
    // The storage name must lose its blanks too, or it could not match: "Fach A1" is searched as
    // "FachA1".
    storage.erase(std::remove(storage.begin(), storage.end(), ' '), storage.end());
    EXPECT_TRUE(has(t, storage)) << c.storage << ": " << t;
  }
}

TEST(JobLabels, VariantShowsNameOrFirmAndTheContactDetails) {
  struct Case {
    const char* what;
    std::function<void(JobFixture&)> change;
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
  };
  // The hidden texts carry the rules here: a firm replaces both names, a mobile number replaces
  // the telephone, and the "Keine ..." placeholders belong to the contact style only.
  const Case cases[] = {
      {"standard",
       [](JobFixture&) {},
       {"05.03.2024", "12345", "Ayşe", "Kołodziej", "A-12", "Telefon 15 Pro", "351234567890123"},
       {"030 1234567", "Keine"}},
      {"standard, firm instead of the names",
       [](JobFixture& f) { f.customer.firm = "Müller GmbH"; },
       {"Müller GmbH", "A-12"},
       {"Ayşe", "Kołodziej"}},
      {"standard, no storage",
       [](JobFixture& f) { f.job.storage = ""; },
       {"Kołodziej", "Telefon 15 Pro"},
       {"A-12"}},
      {"contact: telephone when there is no mobile",
       [](JobFixture& f) { f.store.etikettStyle = 1; },
       {"05.03.2024", "030 1234567", "Keine E-Mail-Adresse", "12345", "Ayşe", "A-12",
        "Telefon 15 Pro"},
       {}},
      {"contact: mobile before telephone",
       [](JobFixture& f) {
         f.store.etikettStyle = 1;
         f.customer.mobile = "0171 2345678";
         f.customer.email = "ayse@example.org";
       },
       {"0171 2345678", "ayse@example.org"},
       {"030 1234567", "Keine"}},
      {"contact: neither phone nor e-mail, firm",
       [](JobFixture& f) {
         // With no mobile number and no e-mail in the fixture, clearing the telephone leaves no
         // contact at all, and both placeholders have to appear.
         f.store.etikettStyle = 1;
         f.customer.telephone = "";
         f.customer.firm = "Müller GmbH";
       },
       {"Keine Telefonnummer", "Keine E-Mail-Adresse", "Müller GmbH"},
       {"Ayşe"}},
  };
  for (const Case& c : cases) {
    JobFixture f;
    c.change(f);
    const std::string t = pageText(f.build(false), 1);
    for (const auto& s : c.shown) EXPECT_TRUE(has(t, s)) << c.what << ": " << s << "\n" << t;
    for (const auto& s : c.hidden) EXPECT_FALSE(has(t, s)) << c.what << ": " << s << "\n" << t;
  }
}

// Boxes (xMin, yMin, xMax, yMax) of the words on page 1.
std::vector<std::pair<std::string, QRectF>> labelWordBoxes(const std::string& pdf) {
  // The -bbox output is markup with each word's edges in points, counted from the top left corner.
  // The words stay in their escaped form, so compare only with texts that have no "&" or angle
  // brackets.
  const QString html = QString::fromStdString(test::run(
      "pdftotext", {"-bbox", "-f", "1", "-l", "1", "-enc", "UTF-8", test::pdfFile(pdf), "-"}));
  const QRegularExpression re(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
      "yMax=\"([0-9.]+)\">(.*?)</word>");
  std::vector<std::pair<std::string, QRectF>> out;
  for (auto it = re.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    out.emplace_back(m.captured(5).toStdString(),
                     QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                            QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())));
  }
  return out;
}

TEST(JobLabels, ALongModelStopsBeforeTheStorageCompartment) {
  // Both styles place the model and the compartment differently enough to be tested separately.
  for (const int style : {2, 1}) {
    JobFixture f;
    f.store.etikettStyle = style;
    f.job.storage = "Fach A2";
    f.job.modell = "Galaxy Tab S9 Ultra Enterprise Edition Wi-Fi Cellular";
    const auto words = labelWordBoxes(f.build(false));
    std::vector<QRectF> storage;
    for (const auto& [word, box] : words)
      if (word == "Fach" || word == "A2") storage.push_back(box);
    // Stops here unless both words were found. With an empty list the overlap check below would
    // have nothing to compare and would pass.
    ASSERT_EQ(storage.size(), 2u) << style;
    bool modelShown = false;
    for (const auto& [word, box] : words) {
      // The model may be shortened but not dropped: a label without it would also be free of
      // overlaps.
      if (word == "Galaxy") modelShown = true;
      if (word == "Fach" || word == "A2") continue;
      // The word's box is drawn in by half a point on each side, so boxes that merely touch do not
      // count. A word ending at 100.4 beside a compartment starting at 100 is measured to 99.9 and
      // passes.
      for (const QRectF& place : storage)
        EXPECT_FALSE(box.adjusted(0.5, 0.5, -0.5, -0.5).intersects(place))
            << "style " << style << ": \"" << word << "\" runs into the storage compartment";
    }
    EXPECT_TRUE(modelShown) << style;
  }
}

TEST(JobLabels, PickupSlipTakesTheBranchAddressPartByPartAndLinksTheStatusPage) {
  struct Case {
    const char* what;
    std::optional<Branch> branch;
    std::string address;
    bool filiale;
  };
  Branch full;
  full.number = 3;
  full.street = "Nebenweg 5";
  full.plz = "54321";
  full.city = "Potsdam";
  // A copy that lacks only the street. It shows that the fallback works per part: the street comes
  // from the shop, while postcode and town stay the branch's, giving "Hauptstraße 12, 54321
  // Potsdam".
  Branch noStreet = full;
  noStreet.street = "";
  for (const Case& c :
       {Case{"no branch", std::nullopt, "Hauptstraße 12, 12345 Berlin", false},
        Case{"branch", full, "Nebenweg 5, 54321 Potsdam", true},
        Case{"branch without street", noStreet, "Hauptstraße 12, 54321 Potsdam", true}}) {
    JobFixture f;
    f.branch = c.branch;
    // With the slip requested, page 4 is the slip; the pages before it are labels and do not carry
    // the address.
    const std::string t = pageText(f.build(true), 4);
    for (const char* s :
         {"Reparatur-Abholschein", "Auftrag:", "Datum:", "12345", "05.03.2024", "Werkstatt: 1042"})
      EXPECT_TRUE(has(t, s)) << c.what << ": " << s << "\n" << t;
    EXPECT_TRUE(has(t, c.address)) << c.what << "\n" << t;
    EXPECT_EQ(has(t, "Filiale: 3"), c.filiale) << c.what;
  }

  JobFixture f;
  {
    test::ScopedEnv url("KORVANTO_STATUS_PAGE_URL", "https://status.example.org/track");
    // Settings are kept after they are first read, so changing the environment alone would not
    // reach the builder.
    config::reload();
    // Sorting puts the link first, because "h" comes before "j". The job's own code must remain
    // beside it.
    EXPECT_EQ(codesOn(f.build(true), 4),
              (std::vector<std::string>{"QR-Code:https://status.example.org/track",
                                        "QR-Code:jb-65f1a2b3c4d5e6f7a8b9"}));
  }
  // The variable is restored at the end of the block above. Reloading after that point, not inside
  // the block, is what removes the address for the next check and for later tests.
  config::reload();
  // Without the setting the slip still prints, with the job's code only.
  EXPECT_EQ(codesOn(f.build(true), 4), std::vector<std::string>{"QR-Code:jb-65f1a2b3c4d5e6f7a8b9"});
}

Device device(const std::string& manufacturer, const std::string& modell) {
  Device d;
  d.manufacturer = manufacturer;
  d.modell = modell;
  return d;
}

// Only what differs between the tests is a parameter. The short code does triple duty: it is the
// printed ID, the content of the QR code and, for the first label of a document, part of the file
// name.
PartLabelWrapper partLabel(const std::string& shortCode, std::vector<Device> devices,
                           std::optional<DateTime> deliveredOn) {
  PartLabelWrapper w;
  w.individualPart.shortCode = shortCode;
  w.individualPart.supplier = "Nordteile";
  w.individualPart.deliveryNoteNumber = "LS-778";
  w.individualPart.deliveredOn = deliveredOn;
  w.part.partNumber = "DSP-15";
  w.part.name = "Display Telefon 15";
  w.part.storage = "R3";
  w.devices = std::move(devices);
  return w;
}

TEST(PartLabels, OnePagePerUnitNamedAfterTheFirstCode) {
  // The three labels cover several devices, none with no delivery date, and exactly one.
  const std::vector<PartLabelWrapper> labels{
      partLabel(
          "Ab3dE5fG",
          {device("Apfel", "Telefon 15"), device("Apfel", "Telefon 15 Pro"), device("Birne", "X")},
          DateTime::local(2024, 3, 5)),
      partLabel("Zz9yY8xX", {}, std::nullopt),
      partLabel("Qq1wW2eE", {device("Birne", "X")}, DateTime::local(2024, 1, 2)),
  };
  const std::string path = PDFApi::generatePartLabelPdf(labels);
  EXPECT_EQ(std::filesystem::path(path).filename(), "Teileetiketten_Ab3dE5fG.pdf");
  const std::string pdf = test::readFile(path);
  ASSERT_EQ(test::pdfPages(pdf), 3);
  EXPECT_EQ(test::pdfPageSize(pdf), "144 x 72 pts");
  struct Expect {
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
  };
  // Only the first device is named, and ", ..." stands for the others: three devices read "Apfel
  // Telefon 15, ...", so "Birne" must not appear. A single device gets no such ending.
  const Expect expected[] = {
      {{"R3", "DSP-15", "Display Telefon 15", "Apfel Telefon 15, ...", "Nordteile - LS-778",
        "Geliefert: 05.03.2024", "ID: Ab3dE5fG"},
       {"Birne"}},
      // No delivery date: no line with a made-up one.
      {{"Nordteile - LS-778", "ID: Zz9yY8xX"}, {"Apfel", "Birne", ", ...", "Geliefert", "2023"}},
      {{"Birne X", "Geliefert: 02.01.2024"}, {", ..."}},
  };
  for (int p = 0; p < 3; ++p) {
    const std::string t = pageText(pdf, p + 1);
    for (const auto& s : expected[p].shown)
      EXPECT_TRUE(has(t, s)) << "page " << p + 1 << ": " << s << "\n" << t;
    for (const auto& s : expected[p].hidden)
      EXPECT_FALSE(has(t, s)) << "page " << p + 1 << ": " << s << "\n" << t;
  }
  // The code is read from the second page on its own, which shows that it belongs to that label
  // and not to the first one.
  EXPECT_EQ(codesOn(pdf, 2), std::vector<std::string>{"QR-Code:Zz9yY8xX"});
  // Without a label there is neither a page to print nor a first code to name the file after, so
  // the call has to fail.
  EXPECT_THROW(PDFApi::generatePartLabelPdf({}), pdf::PdfError);
}

// Part number and name keep to two lines each and mark what they cut with "…"; a part
// number is set smaller before it breaks, and breaks at a hyphen.
TEST(PartLabels, LongTextsKeepTheirLineLimitsAndMarkWhatIsCut) {
  struct Case {
    std::string partNumber, name, supplier;
    std::vector<std::string> shown, hidden;
    std::vector<std::string> lines;  // whole lines of the label
  };
  // The first number fits on one line by shrinking, while its name is cut. In the second case
  // number, name and supplier line are all too long, and the delivery note number falls off with
  // the supplier's end. The third number needs two lines and breaks after "LCDPANEL0815-", but
  // nothing is lost, so the mark must be absent.
  const std::vector<Case> cases{
      {"DSP-IP13PM-OLED-01",
       "Displayeinheit OLED komplett mit Rahmen iPhone 13 Pro Max",
       "Nordteile",
       {"Displayeinheit OLED komplett", "…", "Nordteile - LS-778"},
       {"Max"},
       {"DSP-IP13PM-OLED-01"}},
      {"EINS ZWEI DREI VIER FUENF SECHS SIEBEN ACHT",
       "eins zwei drei vier fuenf sechs sieben acht neun zehn elf zwoelf dreizehn vierzehn",
       "Ein sehr langer Lieferantenname mit vielen Worten",
       {"EINS", "eins", "Ein sehr", "ID: Ab3dE5fG"},
       {"ACHT", "vierzehn", "LS-778"},
       {}},
      {"LCDPANEL0815-ORIGINALTEIL-SCHWARZ",
       "Display",
       "Nordteile",
       {"ID: Ab3dE5fG"},
       {"…"},
       {"LCDPANEL0815-", "ORIGINALTEIL-SCHWARZ"}},
  };
  for (const Case& c : cases) {
    PartLabelWrapper w = partLabel("Ab3dE5fG", {}, std::nullopt);
    w.part.partNumber = c.partNumber;
    w.part.name = c.name;
    w.individualPart.supplier = c.supplier;
    const std::string pdf = test::readFile(PDFApi::generatePartLabelPdf({w}));
    const std::string t = pageText(pdf, 1);
    for (const auto& s : c.shown) EXPECT_TRUE(has(t, s)) << c.partNumber << ": " << s << "\n" << t;
    for (const auto& s : c.hidden)
      EXPECT_FALSE(has(t, s)) << c.partNumber << ": " << s << "\n" << t;
    // Whole lines are compared because a part number found in the joined text could still have
    // been broken in the wrong place.
    const std::vector<std::string> lines = test::pdfLines(pdf);
    for (const auto& line : c.lines)
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end())
          << c.partNumber << ": " << line << "\n"
          << t;
    // Cut lines end in the mark.
    if (has(t, "…")) {
      // At least one line has to end with the mark; a mark in the middle of a line would mean that
      // text follows the cut.
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.ends_with("…");
      })) << t;
    }
  }
}

// The storage place sits in a 25 pt column under the code: long names wrap at their
// blanks in a smaller type and stay whole; only a name too long for the smallest type is
// split between letters.
TEST(PartLabels, LongStorageNamesWrapUnderTheCode) {
  struct Case {
    std::string storage;
    // False only for the last name, which is long and has no blank to wrap at, so its letters may
    // be split and the word check is skipped.
    bool wordsWhole;
  };
  for (const Case& c : {Case{"R3", true}, Case{"Regal-12", true}, Case{"Schublade 3", true},
                        Case{"Schublade", true}, Case{"Kellerregal B Fach 17", true},
                        Case{"Kellerregal-B-Fach-17-oben", false}}) {
    const std::string& storage = c.storage;
    SCOPED_TRACE(storage);
    PartLabelWrapper w = partLabel("Ab3dE5fG", {}, std::nullopt);
    w.part.storage = storage;
    const std::string pdf = test::readFile(PDFApi::generatePartLabelPdf({w}));
    if (c.wordsWhole) {
      // Each word of the name is one word on the label, whole and inside the column.
      std::vector<std::string> words;
      // Words are taken as belonging to the column when they end within the first 40 points. The
      // code itself is no text, so only the storage name should remain.
      for (const auto& [word, box] : labelWordBoxes(pdf))
        if (box.right() <= 40) words.push_back(word);
      std::vector<std::string> expected;
      // Only blanks separate words. "Regal-12" has to come back as one word, while "Kellerregal B
      // Fach 17" gives four.
      for (const QString& word : QString::fromStdString(storage).split(' '))
        expected.push_back(word.toStdString());
      EXPECT_EQ(words, expected);
    }
    // Only the left column: the code and the place under it.
    const std::string column = test::run("pdftotext", {"-enc", "UTF-8", "-x", "0", "-y", "0", "-W",
                                                       "40", "-H", "72", test::pdfFile(pdf), "-"});
    // pdftotext joins a "-" at a line's end with the next line: hyphens are left out on
    // both sides.
    std::string joined;
    // The cast matters because isspace is undefined for negative char values, which bytes beyond
    // ASCII can be.
    for (char ch : column)
      if (!std::isspace(static_cast<unsigned char>(ch)) && ch != '-') joined.push_back(ch);
    std::string name;
    for (char ch : storage)
      if (ch != ' ' && ch != '-') name.push_back(ch);
    // Equality, not a search, so both a missing letter and a stray one fail.
    // "Kellerregal-B-Fach-17-oben" is compared as "KellerregalBFach17oben" on both sides.
    EXPECT_EQ(joined, name) << column;
    // The code must still be readable with the longest name under it, so the text may not grow
    // into it.
    EXPECT_EQ(test::decodeCodes(pdf), std::vector<std::string>{"QR-Code:Ab3dE5fG"});
  }
}

TEST(MaintenanceLabel, PrintsDatesCustomerDeviceAndCodeAndOverwritesPerCustomer) {
  Maintenance m;
  m.id = "77b1c2d3e4f5a6b7c8d9";
  m.lastMaintenance = DateTime::local(2024, 3, 5);
  m.nextMaintenance = DateTime::local(2024, 9, 5);
  Customer customer = Customer::empty();
  customer.number = "100042";
  const Device d = device("Kaffeewerk", "Barista 3000");

  const std::string first = PDFApi::generateMaintenanceLabel(m, customer, d);
  EXPECT_EQ(std::filesystem::path(first).filename(), "Wartung_100042.pdf");
  const std::string pdf = test::readFile(first);
  EXPECT_EQ(test::pdfPageSize(pdf), "144 x 72 pts");
  const std::string t = pageText(pdf, 1);
  for (const char* s : {"Letzte Wartung:", "05.03.2024", "Nächste Wartung:", "05.09.2024", "100042",
                        "Kunden Nummer", "Kaffeewerk Barista 3000"})
    EXPECT_TRUE(has(t, s)) << s << "\n" << t;
  // The prefix "wt-" sets a maintenance code apart from a job's "jb-" code.
  EXPECT_EQ(test::decodeCodes(pdf), std::vector<std::string>{"QR-Code:wt-77b1c2d3e4f5a6b7c8d9"});

  // Another maintenance for the same customer, with a different id and date. The file is named
  // after the customer number, so the path must be the same and the later document must replace
  // the earlier one.
  Maintenance other = m;
  other.id = "88c1";
  other.nextMaintenance = DateTime::local(2025, 1, 7);
  EXPECT_EQ(PDFApi::generateMaintenanceLabel(other, customer, d), first);
  EXPECT_TRUE(has(pageText(test::readFile(first), 1), "07.01.2025"));
  // A page measure of zero has to be refused with an error instead of giving an empty label.
  EXPECT_THROW(PDFApi::generateMaintenanceLabel(m, customer, d, 0, 72), pdf::PdfError);
}

}  // namespace
}  // namespace korvanto
