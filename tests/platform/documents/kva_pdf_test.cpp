/*
 * Checks the cost estimate by generating it for a sample job and reading text, codes, fonts and
 * page data back from the PDF. KvaFixture adds an estimate and a footer to the shared job fixture,
 * whose temporary Downloads folder receives the files. Single settings are tried through a table
 * of changes with texts that must and must not appear. The last test lets the document grow over
 * several pages and then beyond its limit, and needs the file written just before the failure as
 * its reference.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/config.h"
#include "pdf_api/pdf_api.h"
#include "platform/documents/kva_history_fixture.h"
#include "platform/pdf/pdf_document.h"
#include "support/test_env.h"

namespace korvanto {
namespace {

using test::has;

// The base fixture redirects the Downloads folder for its own lifetime. A path returned by the
// generator is therefore valid only while the fixture exists.
struct KvaFixture : test::JobDocumentFixture {
  Kva kva;
  KvaFixture() {
    kva.kvaPrice = 1234.5;
    // The euro sign is part of the test: it comes out as the word, so "50€" is expected as
    // "50Euro", with no blank added.
    kva.kvaDescription = "Display tauschen, Schutzglas 50€";
    kva.date = DateTime::local(2024, 4, 20);  // the header shows the job's date, not this one
    store.kvaFooter = "Angebot gilt 14 Tage.";
  }
  std::string build(bool withLetterPaper = false,
                    const std::optional<std::string>& paper = std::nullopt) const {
    // Reads the file at once, because another build for the same job overwrites it.
    return test::readFile(
        PDFApi::generateKvaPdf(kva, job, customer, store, withLetterPaper, paper));
  }
};

// Leaving out the third argument gives an option that prints a single amount; with it, the
// option's line shows two.
OptionalPosition option(const std::string& d, double p, std::optional<double> r = std::nullopt) {
  return {.d = d, .p = p, .r = r};
}

TEST(CostEstimate, PrintsHeaderPriceDecisionsAndSignature) {
  KvaFixture f;
  const std::string path =
      PDFApi::generateKvaPdf(f.kva, f.job, f.customer, f.store, false, std::nullopt);
  EXPECT_EQ(std::filesystem::path(path).filename(), "Kostenvoranschlag_12345.pdf");
  const std::string pdf = test::readFile(path);
  EXPECT_EQ(test::pdfPages(pdf), 1);
  EXPECT_EQ(test::pdfPageSize(pdf), "595.276 x 841.89 pts");
  // The sample has umlauts and a euro sign in it, and these must print with the standard fonts
  // alone. A " yes " in the font listing is taken as the sign of an embedded font.
  EXPECT_FALSE(has(test::pdfFonts(pdf), " yes ")) << "no font is embedded";
  const std::string t = test::layoutText(pdf);
  // Several of these lines are defaults, as the fixture sets neither kvaCost nor kvaStyle: the fee
  // of 29,95 Euro and the offer of three decisions, the third being disposal.
  for (const char* line : {"Werkstattnummer 1042",
                           "Herr Jan Brandt",
                           "Auftragsnummer: 12345",
                           "Kundennummer: 100042",
                           "Datum: 05.03.2024",
                           "Kostenvoranschlag",
                           "Hersteller: Apfel",
                           "Gerät: Telefon 15 Pro",
                           "IMEI / SN: 351234567890123",
                           "Mitgeliefertes Zubehör: Keins",
                           "Zustand: Gebraucht (Kratzer)",
                           "Fehlerbeschreibung: Display, Akku (flackert)",
                           "Preis: 1234,50 Euro",
                           "Beschreibung:",
                           "Display tauschen, Schutzglas 50Euro",
                           "Reparatur zum Preis von 1234,50 Euro ausführen",
                           "Gerät unrepariert zurück (29,95 Euro Überprüfungspauschale)",
                           "Gerät umweltgerecht entsorgen (kostenlos)",
                           "Hinweis:",
                           "Angebot gilt 14 Tage.",
                           "Unterschrift:"})
    EXPECT_TRUE(has(t, line)) << line << "\n" << t;
  // 20.04.2024 is the estimate's own date, set in the fixture so that mixing it up with the job's
  // date would show. "Option" must be missing because there are no optional positions.
  for (const char* absent : {"zzgl. MwSt", "Reparaturfreigabe bis:", "20.04.2024", "Option"})
    EXPECT_FALSE(has(t, absent)) << absent;
  // The comparison is with the complete list, so it also states that the IMEI, printed as text,
  // has no barcode on this document.
  EXPECT_EQ(test::decodeCodes(pdf), std::vector<std::string>{"QR-Code:jb-65f1a2b3c4d5e6f7a8b9"});
}

TEST(CostEstimate, ShopSettingsEstimateAndOptionGroupsShapeTheDocument) {
  test::expectTexts<KvaFixture>({
      {"two choices",
       [](KvaFixture& f) { f.store.kvaStyle = 2; },
       {"Gerät unrepariert zurück"},
       {"entsorgen"}},
      {"style 0 means three",
       [](KvaFixture& f) { f.store.kvaStyle = 0; },
       {"entsorgen (kostenlos)"},
       {}},
      {"net price, own fee",
       [](KvaFixture& f) {
         // The net flag only adds the words "zzgl. MwSt" and leaves the amount at 1234,50. The
         // shop's own fee replaces the default of 29,95.
         f.kva.kvaNetto = true;
         f.store.kvaCost = 35;
       },
       {"Preis: 1234,50 Euro zzgl. MwSt", "(35,00 Euro Überprüfungspauschale)"},
       {}},
      {"serial number, approval limit, no footer",
       [](KvaFixture& f) {
         // Only the label changes with showIMEI; the number stays. Without a footer text its
         // heading "Hinweis:" must go too, while the signature line remains.
         f.store.showIMEI = false;
         f.job.repairCost = "150";
         f.store.kvaFooter = std::nullopt;
       },
       {"Seriennummer: 351234567890123", "Reparaturfreigabe bis: 150,00 Euro", "Unterschrift:"},
       {"IMEI / SN:", "14 Tage", "Hinweis:"}},
      {"no description",
       [](KvaFixture& f) { f.kva.kvaDescription = " \n"; },
       {"Preis: 1234,50 Euro", "Reparatur zum Preis von"},
       {"Beschreibung:"}},
      {"symbols the letters' face lacks",
       [](KvaFixture& f) {
         // Both symbols have to be printed from another font than the letters around them. The
         // hidden "?" catches a replacement character.
         f.kva.kvaDescription = "Akku für Łódź ✓";
         f.job.modell = "Telefon 15 Pro ★";
       },
       {"Akku für Łódź ✓", "Gerät: Telefon 15 Pro ★"},
       {"?"}},
      {"stored empty approval limit",
       [](KvaFixture& f) { f.job.repairCost = "0.00"; },
       {},
       {"Reparaturfreigabe"}},
      {"single option and empty group",
       [](KvaFixture& f) {
         // A lone option gets the wording for a single box, and the empty group beside it must not
         // bring in the wording for groups.
         f.kva.optionalPositions = {{option("Hülle", 9.9)}, {}};
       },
       {"Hülle 9,90 Euro", "durch ein Kreuz in dem Kästchen links aus."},
       {"Gruppe", "maximal eine"}},
      {"group of three with regular prices",
       [](KvaFixture& f) {
         // An option with two amounts prints the third argument before the second: 19 and 29 read
         // "29,00 Euro 19,00 Euro". The cable shows that a negative amount passes through
         // unchanged as -5,00.
         f.kva.optionalPositions = {
             {option("Panzerglas", 19, 29), option("Schutzfolie", 9), option("Kabel", -5, 12.5)}};
       },
       {"maximal eine der folgenden Optionen wählen (optional):",
        "Die nächsten 3 Optionen sind eine Gruppe.", "nur eine der Optionen durch ein Kreuz",
        "Panzerglas 29,00 Euro 19,00 Euro", "Schutzfolie 9,00 Euro", "Kabel 12,50 Euro -5,00 Euro"},
       {"diese Option wählen"}},
  });

  // One option group prints the single-option heading once per group.
  KvaFixture f;
  f.kva.optionalPositions = {{option("A", 1)}, {}, {option("B", 2), option("C", 3)}};
  const std::string t = test::layoutText(f.build());
  EXPECT_EQ(test::count(t, "diese Option wählen (optional):"), 2u);
  // The number in this sentence is the size of the group, 2 for B and C, just as the group of
  // three in the table above is announced with 3.
  EXPECT_EQ(test::count(t, "Die nächsten 2 Optionen"), 1u);
}

TEST(CostEstimate, FlowsOverPagesWithLetterPaperOnEachUpToItsLimit) {
  pdf::PdfDocument paperDoc;
  paperDoc.addPage(pdf::PageFormat::a4(), pdf::text("Briefkopf"));
  const std::string paper = paperDoc.bytes();

  KvaFixture f;
  OptionGroup many;
  for (int i = 0; i < 60; ++i) many.push_back(option("Zubehör " + std::to_string(i), i));
  f.kva.optionalPositions = {many};
  // A description longer than a page continues on the next one.
  f.kva.kvaDescription.clear();
  for (int i = 1; i <= 80; ++i)
    f.kva.kvaDescription += "Arbeitsschritt " + std::to_string(i) + "\n";
  const std::string pdf = f.build(true, paper);
  // The exact number of pages is left open so that small layout changes do not break the test.
  // What counts is that the document has as many images as pages, one letter paper on each.
  const int pages = test::pdfPages(pdf);
  EXPECT_GE(pages, 2);
  EXPECT_EQ(test::pdfImageCount(pdf), pages);
  const std::string t = test::layoutText(pdf);
  EXPECT_EQ(test::count(t, "Werkstattnummer"), 1u) << "the header only on the first page";
  // The last of the 80 steps, and below it the last of the options numbered 0 to 59, show that
  // nothing is lost at the end where pages break.
  EXPECT_TRUE(has(t, "Arbeitsschritt 80")) << t;
  EXPECT_TRUE(has(t, "Zubehör 59")) << t;
  EXPECT_TRUE(has(t, "Unterschrift:"));
  // Passing the paper with the flag off must give no images. This is also the last successful
  // build, and its bytes are the reference for the check after the failure, so no other build may
  // come in between.
  const std::string withoutPaper = f.build(false, paper);
  EXPECT_EQ(test::pdfImageCount(withoutPaper), 0);

  // Beyond 30 pages the build fails and leaves the earlier file as it was.
  for (int i = 0; i < 1500; ++i) many.push_back(option("Zubehör " + std::to_string(i), i));
  // optionalPositions holds a copy of the vector, so the list, now 1560 options long, has to be
  // assigned again to take effect.
  f.kva.optionalPositions = {many};
  EXPECT_THROW(PDFApi::generateKvaPdf(f.kva, f.job, f.customer, f.store, false, std::nullopt),
               pdf::PdfError);
  // Compared with == inside EXPECT_TRUE, which keeps two whole binary PDFs out of the failure
  // message.
  EXPECT_TRUE(test::readFile(config::downloadsDir() + "/Kostenvoranschlag_12345.pdf") ==
              withoutPaper);
}

}  // namespace
}  // namespace korvanto
