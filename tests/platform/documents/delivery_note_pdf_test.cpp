/*
 * Generates delivery notes through PDFApi and reads the finished PDF back: its text, its QR code,
 * its file name and the height of a paragraph. NoteFixture adds the note, PIN, free text, user and
 * a portal address to the shared job data. A case first changes these fields and then calls path()
 * or build(), which generate the document from their current values.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <QRegularExpression>
#include <QString>

#include "core/clock.h"
#include "core/config.h"
#include "pdf_api/pdf_api.h"
#include "platform/documents/kva_history_fixture.h"
#include "support/test_env.h"

namespace korvanto {
namespace {

using test::has;

struct NoteFixture : test::JobDocumentFixture {
  test::ScopedSetting portal{"PARTNER_PORTAL_URL", "https://portal.example.de/"};
  DeliveryNote note;
  std::string pin = "4711";
  std::string freetext = "Bitte mit Originalteilen.";
  MyUser user{.firstName = "Lena", .lastName = "Vogt"};

  NoteFixture() {
    note.target = {.firm = "Partner Service GmbH",
                   .partner = "Klaus Meier",
                   .street = "Werkstraße 3",
                   .plzCity = "04109 Leipzig"};
    note.goal = "Reparatur";
  }
  // Generates the document anew on every call and returns where it was written, so changes to the
  // fields have to come first.
  std::string path() const {
    return PDFApi::generateDeliveryNote(note, job, pin, freetext, store, user);
  }
  // The file name comes from the job number and the IMEI, so two fixtures with the same job write
  // to the same path. Reading the file right after generating it keeps their contents apart.
  std::string build() const { return test::readFile(path()); }
};

TEST(DeliveryNote, PrintsAddressPositionPortalLinkAndCode) {
  // Fixes today as 5 March 2024, from which the printed delivery date follows. It has to exist
  // before the document is generated.
  ManualClock clock(DateTime::local(2024, 3, 5, 9, 30).microsecondsSinceEpoch());
  NoteFixture f;
  const std::string path = f.path();
  EXPECT_EQ(std::filesystem::path(path).filename(), "Lieferschein_12345_351234567890123.pdf");
  const std::string pdf = test::readFile(path);
  EXPECT_EQ(test::pdfPages(pdf), 1);
  const std::string t = test::layoutText(pdf);
  for (const char* line : {"Werkstattnummer 1042",
                           "Partner Service GmbH",
                           "Klaus Meier",
                           "Werkstraße 3",
                           "04109 Leipzig",
                           "Lieferdatum: 05.03.2024",
                           "Auftragsnummer: 12345",
                           "Ansprechpartner: Lena Vogt",
                           "Lieferung",
                           "Guten Tag Klaus Meier,",
                           "wir liefern Ihnen heute die folgenden Positionen zur Reparatur:",
                           "Pos Bezeichnung Menge",
                           "10 Apfel Telefon 15 Pro 1 St.",
                           "IMEI / SN: 351234567890123",
                           "Display, Akku",
                           "Fehlerergänzung: flackert",
                           "Bitte mit Originalteilen.",
                           "\"https://portal.example.de/frontend/worker/store/1042\"",
                           "Alternativ können Sie auch den QR-Code",
                           "Mit freundlichen Grüßen",
                           "PIN: 4711"})
    EXPECT_TRUE(has(t, line)) << line << "\n" << t;
  // The code leads further than the printed link: that ends with the shop number 1042, while the
  // code adds the order number and the PIN.
  EXPECT_EQ(test::decodeCodes(pdf),
            std::vector<std::string>{
                "QR-Code:https://portal.example.de/frontend/worker/store/1042/12345/4711"});
}

TEST(DeliveryNote, OptionalLinesFollowTheirData) {
  // Each entry gives a name, a change to the fixture, the texts that must then appear and those
  // that must not.
  test::expectTexts<NoteFixture>({
      {"no contact person",
       [](NoteFixture& f) { f.note.target.partner = std::nullopt; },
       {"Sehr geehrte Damen und Herren,"},
       {"Klaus Meier", "/r "}},
      {"empty contact person",
       [](NoteFixture& f) { f.note.target.partner = ""; },
       {"Sehr geehrte Damen und Herren,"},
       {"/r "}},
      {"serial number, no fault notes, no free text",
       [](NoteFixture& f) {
         // Changes the label, not the number: the same 351234567890123 is then printed as a serial
         // number.
         f.store.showIMEI = false;
         f.job.errorNotes = "";
         f.freetext = "";
       },
       {"Seriennummer: 351234567890123"},
       {"IMEI / SN:", "Fehlerergänzung", "Originalteilen"}},
  });

  // Without free text the portal paragraph moves up by the free text and its gap.
  NoteFixture with;
  NoteFixture without;
  without.freetext = "";
  // Takes the height of one word of the portal paragraph in both documents. The difference must be
  // 32 points, give or take half a point.
  EXPECT_NEAR(
      test::wordTop(with.build(), "vermerken") - test::wordTop(without.build(), "vermerken"),
      20 + 12, 0.5);
}

TEST(DeliveryNote, LinkSegmentsAreEncodedAndFileNameIsSafe) {
  NoteFixture f;
  // Link and file name treat the same text differently. In the link "12/34 #5" becomes
  // "12%2F34%20%235", so the slash opens no new segment and the # starts no fragment. In the file
  // name just the slash is replaced, giving "12_34 #5".
  f.job.number = "12/34 #5";
  f.job.imei = "../x";
  f.pin = "1?2";
  const std::string path = f.path();
  // The IMEI "../x" would lead out of the folder if its slash reached the path. As ".._x" it is a
  // plain part of the name.
  EXPECT_EQ(std::filesystem::path(path).parent_path(),
            std::filesystem::path(config::downloadsDir()));
  EXPECT_EQ(std::filesystem::path(path).filename(), "Lieferschein_12_34 #5_.._x.pdf");
  EXPECT_EQ(
      test::decodeCodes(test::readFile(path)),
      std::vector<std::string>{
          "QR-Code:https://portal.example.de/frontend/worker/store/1042/12%2F34%20%235/1%3F2"});
}

// A shop without a web portal: no link and no code, but the PIN and how the portal
// opens on the shop's own computer.
TEST(DeliveryNote, WithoutPortalAddressNamesThePinAndThePortalOnTheShopsComputer) {
  NoteFixture f;
  // Must be created after the fixture, whose own portal setting would otherwise replace this one.
  test::ScopedSetting none("PARTNER_PORTAL_URL", std::nullopt);
  EXPECT_FALSE(PDFApi::partnerPortalConfigured());
  const std::string path = f.path();
  ASSERT_TRUE(std::filesystem::exists(path));
  const std::string text = test::layoutText(test::readFile(path));
  EXPECT_TRUE(has(text, "Lieferung")) << text;
  EXPECT_FALSE(has(text, "QR-Code scannen")) << text;
  EXPECT_FALSE(has(text, "https://")) << text;
  EXPECT_TRUE(has(text, "PIN: 4711")) << text;
  // The paragraph as one line, wherever the page broke it.
  const std::string flat =
      QString::fromStdString(text).replace(QRegularExpression("\\s+"), " ").toStdString();
  for (const char* part : {"im Partnerportal der Werkstatt (Werkstattnummer 1042, Auftragsnummer "
                           "12345, PIN 4711).",
                           "\"korvanto --route /frontend/worker/store/1042/12345/4711\""})
    EXPECT_TRUE(has(flat, part)) << part << "\n" << text;
  // Without an address there is nothing a phone could open, so the page must hold no code at all.
  EXPECT_TRUE(test::decodeCodes(test::readFile(path)).empty());
}

}  // namespace
}  // namespace korvanto
