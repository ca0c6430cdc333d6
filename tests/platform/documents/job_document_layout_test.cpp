// The receipt, the cost estimate and the history with a shop's long real texts, read back
// word by word: every text in its own place, clear of the QR code and of the right inset,
// headings on the page of what they head, signatures on the page of the block before them.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <map>
#include <set>

#include "pdf_api/pdf_api.h"
#include "platform/documents/kva_history_fixture.h"
#include "platform/documents/long_values.h"
#include "platform/documents/pdf_tools.h"
#include "support/test_env.h"

namespace korvanto {
namespace {

using test::PdfWord;

constexpr double kTextLeft = 79;
constexpr double kTextRight = 595.2756 - 54;

// Long condition and fault texts. With a long head also a long address, model and
// accessories, which push the condition below the QR code; else a short address beside a
// full numbers block, which brings the code down beside the condition.
struct LongJobFixture : test::JobDocumentFixture {
  explicit LongJobFixture(bool longHead = true) {
    customer.telephone = "030 1234567";
    customer.mobile = "0171 2345678";
    job.reference = "RMA-7";
    job.storage = "B-12";
    if (longHead) {
      job.repairCost = "150";
      test::giveLongAddress(customer);
      customer.telephone = "+49 30 12345678 (Praxis, Empfang)";
      job.reference = "RMA-2024-000815-ZAHNARZTPRAXIS";
      job.storage = "Regal B, Fach 12 (oben links)";
      job.modell = "Telefon 15 Pro Max Sonderedition Titan Schwarz 1 TB Dual-SIM";
      job.additions =
          "Originalverpackung, Ladekabel USB-C auf Lightning, 45-W-Netzteil, Stift mit "
          "Ersatzspitzen, Schutzhülle aus Leder (braun), Displayschutzfolie, SIM-Karten-Werkzeug";
    }
    job.condition = "Gebraucht, deutliche Gebrauchsspuren an Rahmen und Rückseite";
    job.conditionNotes =
        "Kratzer auf dem Display oben links, Delle an der Ecke unten rechts, Kameraglas "
        "gesprungen, Lautstärketasten klemmen";
    job.error = {test::fault("e1", "Display"), test::fault("e2", "Akku"),
                 test::fault("e3", "Ladebuchse"), test::fault("e4", "Hauptkamera")};
    job.errorNotes =
        "flackert nach dem Einschalten, geht nach zehn Minuten aus, lädt nur mit dem "
        "Originalkabel, wird beim Laden sehr warm";
  }
};

std::string describe(const PdfWord& w) {
  return "\"" + w.text + "\" p" + std::to_string(w.page) + " (" + std::to_string(w.xMin) + ", " +
         std::to_string(w.yMin) + ")-(" + std::to_string(w.xMax) + ", " + std::to_string(w.yMax) +
         ")";
}

bool overlaps(const PdfWord& a, double x0, double y0, double x1, double y1) {
  constexpr double kTolerance = 0.3;
  return std::min(a.xMax, x1) - std::max(a.xMin, x0) > kTolerance &&
         std::min(a.yMax, y1) - std::max(a.yMin, y0) > kTolerance;
}

// No two words share a spot, every word lies between the text insets, none comes near
// page 1's QR code, and no text is cut off.
void expectClearLayout(const std::string& pdf, const std::vector<PdfWord>& words,
                       const std::string& what, bool checkCode) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    const PdfWord& a = words[i];
    EXPECT_FALSE(test::has(a.text, "\u2026")) << what << ": cut off at " << describe(a);
    EXPECT_LE(a.xMax, kTextRight + 0.5) << what << ": past the right inset " << describe(a);
    EXPECT_GE(a.xMin, kTextLeft - 0.5) << what << ": before the left inset " << describe(a);
    for (std::size_t j = i + 1; j < words.size(); ++j) {
      const PdfWord& b = words[j];
      if (a.page == b.page && overlaps(a, b.xMin, b.yMin, b.xMax, b.yMax))
        ADD_FAILURE() << what << ": " << describe(a) << " overlaps " << describe(b);
    }
  }
  if (!checkCode) return;
  const auto code = test::qrCodeBox(pdf, words);
  ASSERT_TRUE(code) << what << ": no QR code found";
  EXPECT_NEAR(code->x1, kTextRight, 1) << what;
  EXPECT_NEAR(code->y1 - code->y0, 50, 2) << what;
  constexpr double kClear = 5;
  for (const PdfWord& w : words)
    if (w.page == 1 &&
        overlaps(w, code->x0 - kClear, code->y0 - kClear, code->x1 + kClear, code->y1 + kClear))
      ADD_FAILURE() << what << ": " << describe(w) << " at the QR code";
}

int pageOf(const std::vector<PdfWord>& words, const std::string& text, const std::string& what) {
  const PdfWord* w = test::findWord(words, text);
  EXPECT_TRUE(w) << what << ": " << text << " missing";
  return w ? w->page : -1;
}

// The page names the job (the header's number or the following pages' line).
bool namesJob(const std::vector<PdfWord>& words, int page) {
  for (const PdfWord& w : words)
    if (w.page == page && w.text == "12345") return true;
  return false;
}

std::vector<StoreNotice> notices(int count) {
  std::vector<StoreNotice> out;
  for (int i = 1; i <= count; ++i)
    out.push_back({.groups = {},
                   .message = "Hinweis" + std::to_string(i) +
                              ": Für Datenverlust wird keine Haftung übernommen, bitte sichern "
                              "Sie Ihre Daten vor der Abgabe.",
                   .errorBased = false});
  return out;
}

// From no notice to more than fit under the device: the signatures stay with the last
// notice, on a page that names the job, and "Hinweis" never stands alone.
TEST(JobDocumentLayout, ReceiptWithLongTextsKeepsItsPlacesAndItsSignaturesWithTheNotices) {
  bool secondPage = false;
  for (int count : {0, 1, 8, 9, 10, 11, 12, 16}) {
    LongJobFixture f(count != 1);
    f.store.showIMEI = true;
    f.store.storeNotices = notices(count);
    f.job.jobSum = 249;
    JobPdfExtras extras;
    extras.loaner = Loaner{
        {.name = "Leihhandy 3 (Ersatzgerät mit Hülle und Ladekabel)", .imei = "990000862471854"}};
    const std::string pdf = test::readFile(
        PDFApi::generateJobPdf(f.job, f.customer, Device{}, false, std::nullopt, f.store, extras));
    const std::string what = std::to_string(count) + " notices";
    const auto words = test::pdfWords(pdf);
    expectClearLayout(pdf, words, what, count <= 1);

    const int signatures = pageOf(words, "erteilt:", what);
    EXPECT_EQ(pageOf(words, "zurückerhalten:", what), signatures) << what;
    EXPECT_TRUE(namesJob(words, signatures)) << what;
    if (count == 0) {
      EXPECT_FALSE(test::findWord(words, "Hinweis")) << what;
      continue;
    }
    EXPECT_EQ(pageOf(words, "Hinweis", what), pageOf(words, "Hinweis1:", what)) << what;
    EXPECT_EQ(pageOf(words, "Hinweis" + std::to_string(count) + ":", what), signatures) << what;
    secondPage = secondPage || signatures == 2;
  }
  EXPECT_TRUE(secondPage) << "the notices never reached a second page";
}

// The description grows line by line, so the page ends at every part of the estimate in
// turn: the description's heading, each of the choices, the option group, the note and the
// signature. The choices stand together, with or without a group after them.
TEST(JobDocumentLayout, EstimateWithLongTextsNearAPageEndKeepsHeadingsChoicesAndSignatureTogether) {
  int signatureOnSecondPage = 0, groupOnSecondPage = 0, choicesOnSecondPage = 0;
  for (int lines = 8; lines <= 40; ++lines) {
    for (const bool footer : {true, false}) {
      for (const bool group : {true, false}) {
        LongJobFixture f(lines != 12);
        f.store.kvaFooter =
            footer ? std::optional<std::string>(
                         "Das Angebot gilt 14 Tage ab Ausstellung.\nTeile, die wir bestellen "
                         "müssen, werden bei Ablehnung berechnet.\nDie Überprüfungspauschale "
                         "wird bei einer Reparatur verrechnet.\nNicht abgeholte Geräte "
                         "verwahren wir drei Monate.\nDatensicherung ist Sache des Kunden.")
                   : std::nullopt;
        Kva kva;
        kva.kvaPrice = 249;
        kva.kvaNetto = true;
        for (int i = 1; i <= lines; ++i)
          kva.kvaDescription += "Arbeitsschritt" + std::to_string(i) + " Display tauschen\n";
        if (group)
          kva.optionalPositions = {{{.d = "Panzerglas für das Display, fachgerecht blasenfrei "
                                          "aufgebracht",
                                     .p = 19,
                                     .r = 29},
                                    {.d = "Lederetui", .p = 9}}};
        const std::string pdf = test::readFile(
            PDFApi::generateKvaPdf(kva, f.job, f.customer, f.store, false, std::nullopt));
        const std::string what = std::to_string(lines) + " lines" +
                                 (footer ? ", note" : ", no note") +
                                 (group ? ", group" : ", no group");
        const auto words = test::pdfWords(pdf);
        expectClearLayout(pdf, words, what, lines <= 12 && footer && group);

        EXPECT_EQ(pageOf(words, "Beschreibung:", what), pageOf(words, "Arbeitsschritt1", what))
            << what;
        const int choices = pageOf(words, "ausführen", what);
        EXPECT_EQ(pageOf(words, "unrepariert", what), choices) << what;
        EXPECT_EQ(pageOf(words, "umweltgerecht", what), choices) << what;
        const int signature = pageOf(words, "Unterschrift:", what);
        EXPECT_TRUE(namesJob(words, signature)) << what;
        if (footer) {
          // A note of a few lines moves whole with the signature.
          EXPECT_EQ(pageOf(words, "Hinweis:", what), signature) << what;
          EXPECT_EQ(pageOf(words, "Angebot", what), signature) << what;
          EXPECT_EQ(pageOf(words, "Kunden.", what), signature) << what;
        } else {
          EXPECT_FALSE(test::findWord(words, "Hinweis:")) << what;
        }
        if (group) {
          const int heading = pageOf(words, "maximal", what);
          EXPECT_EQ(heading, pageOf(words, "Panzerglas", what)) << what;
          if (!footer) {
            EXPECT_EQ(pageOf(words, "Lederetui", what), signature) << what;
          }
          groupOnSecondPage += heading == 2;
        } else {
          EXPECT_EQ(choices, signature) << what;
        }
        signatureOnSecondPage += signature == 2;
        choicesOnSecondPage += choices == 2;
      }
    }
  }
  EXPECT_GT(signatureOnSecondPage, 0);
  EXPECT_GT(groupOnSecondPage, 0);
  EXPECT_GT(choicesOnSecondPage, 0);
}

// The block the customer ticks and signs (the choices, every option group, the note and the
// signature) stands on one page wherever the description or the fault text before it ends;
// one taller than a page divides only between its groups, the last group staying with the
// signature.
TEST(JobDocumentLayout, EstimateKeepsChoicesOptionsAndSignatureOnOnePage) {
  const std::vector<std::vector<std::string>> allGroups = {
      {"Panzerglas"}, {"Treuerabatt"}, {"Schutzhülle", "Lederetui"}, {"Ladekabel"}, {"Backup"}};
  std::map<int, std::set<int>> blockPages;  // group count -> pages the block started on
  for (const std::size_t groups : {0u, 1u, 2u, 5u}) {
    for (const bool fault : {false, true}) {
      for (int steps = 0; steps <= (fault ? 30 : 48); ++steps) {
        test::JobDocumentFixture f;
        f.store.kvaFooter = "Angebot gilt 14 Tage.";
        f.job.errorNotes.clear();
        Kva kva;
        kva.kvaPrice = 159;
        for (int i = 1; i <= steps; ++i) {
          if (fault)
            f.job.errorNotes += "Fehler" + std::to_string(i) + " tritt nach dem Laden auf. ";
          else
            kva.kvaDescription += "Schritt" + std::to_string(i) + " Display tauschen\n";
        }
        std::vector<std::vector<std::string>> units{{"ausführen", "unrepariert", "umweltgerecht"}};
        for (std::size_t g = 0; g < groups; ++g) {
          OptionGroup group;
          for (const std::string& d : allGroups[g])
            group.push_back({.d = d, .p = d == "Treuerabatt" ? -10 : 19.9});
          kva.optionalPositions.push_back(group);
          units.push_back(allGroups[g]);
        }
        const std::string pdf = test::readFile(
            PDFApi::generateKvaPdf(kva, f.job, f.customer, f.store, false, std::nullopt));
        const std::string what = std::to_string(groups) + " groups, " + std::to_string(steps) +
                                 (fault ? " fault sentences" : " description lines");
        const auto words = test::pdfWords(pdf);
        expectClearLayout(pdf, words, what, false);
        std::vector<int> unitPages;
        for (const auto& unit : units) {
          unitPages.push_back(pageOf(words, unit.front(), what));
          for (const std::string& w : unit)
            EXPECT_EQ(pageOf(words, w, what), unitPages.back()) << what << ": " << w;
        }
        const int signature = pageOf(words, "Unterschrift:", what);
        EXPECT_EQ(unitPages.back(), signature) << what;
        EXPECT_EQ(pageOf(words, "Hinweis:", what), signature) << what;
        EXPECT_TRUE(std::is_sorted(unitPages.begin(), unitPages.end())) << what;
        // Up to two groups the block is shorter than a page: it is never parted.
        if (groups <= 2) {
          EXPECT_EQ(unitPages.front(), signature) << what;
        }
        blockPages[static_cast<int>(groups)].insert(unitPages.front());
      }
    }
  }
  // The texts grew far enough to move every block over a page end.
  for (const auto& [groups, pages] : blockPages)
    EXPECT_GE(pages.size(), 2u) << groups << " groups";
}

// Long messages stay in their column; the table head stands on the page of the first
// entry, and following pages name the job.
TEST(JobDocumentLayout, HistoryWithLongTextsKeepsItsColumnsAndTheTableHeadWithAnEntry) {
  for (const int photos : {0, 2}) {
    LongJobFixture f(photos != 0);
    std::vector<JobHistorie> entries;
    for (int i = 0; i < 12; ++i) {
      JobHistorie h;
      h.datum = DateTime::local(2024, 3, 6 + i, 9, 0);
      h.worker = "Anna-Katharina Yıldız-Łukasik";
      h.message = "Eintrag" + std::to_string(i + 1) + ": " + f.job.errorNotes + ", " +
                  f.job.conditionNotes + ", Kostenvoranschlag über 249€ gesendet";
      h.isPublic = true;
      if (i == 0)
        for (int p = 0; p < photos; ++p) h.imageIDs.push_back("p" + std::to_string(p));
      entries.push_back(h);
    }
    f.job.historie = entries;
    std::map<std::string, std::string> images;
    for (int p = 0; p < photos; ++p)
      images["p" + std::to_string(p)] = test::pngBytes(300, 200, 0xFF006400);
    const std::string pdf = test::readFile(
        PDFApi::generateHistoriePdf(f.job, f.customer, false, std::nullopt, f.store, images));
    const std::string what = std::to_string(photos) + " photos";
    const auto words = test::pdfWords(pdf);
    expectClearLayout(pdf, words, what, photos == 0);
    EXPECT_EQ(pageOf(words, "Mitarbeiter", what), pageOf(words, "Eintrag1:", what)) << what;
    ASSERT_GE(test::pdfPages(pdf), 2) << what;
    for (int page = 2; page <= test::pdfPages(pdf); ++page)
      EXPECT_TRUE(namesJob(words, page)) << what << " page " << page;
    EXPECT_TRUE(test::findWord(words, "Eintrag12:")) << what;
  }
}

// Up to 500 letters of numbered phrases, each ending in the separator, so every word
// is one of its own and a cut shows as a missing number.
std::string fullNotes(const std::string& name, const std::vector<std::string>& phrases,
                      const std::string& separator) {
  std::string out;
  for (std::size_t i = 0;; ++i) {
    const std::string next = name + std::to_string(i + 1) + " " + phrases[i % phrases.size()];
    if (QString::fromStdString(out + next).size() > 500) break;
    out += (out.empty() ? "" : separator) + next;
  }
  return out;
}

std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> out;
  for (const QString& w :
       QString::fromStdString(text).split(QRegularExpression("[ \n]+"), Qt::SkipEmptyParts))
    out.push_back(w.toStdString());
  return out;
}

// Condition and fault notes as long as the job editor takes them, four faults and a long
// condition: every word of both (and of the loaner) prints on the receipt, the estimate,
// the history and the delivery note, wrapped in its column; what does not fit flows onto a
// page that names the job, clear of the QR code. An ordinary job keeps its one page.
TEST(JobDocumentLayout, TheWholeConditionAndFaultPrintOnEveryJobDocument) {
  const std::vector<std::string> faults{
      "Display flackert nach dem Einschalten", "Akku entlädt sich in zwei Stunden",
      "Ladebuchse wackelt beim Einstecken", "Kamera zeigt nur ein schwarzes Bild"};
  const std::vector<std::string> damages{"Kratzer oben", "Delle unten", "Glas gesprungen"};
  const std::string loanerName = "Leihhandy 3 (Ersatzgerät mit Hülle, Ladekabel und Netzteil)";
  test::ScopedSetting portal{"PARTNER_PORTAL_URL", "https://portal.example.de/"};
  DeliveryNote note;
  note.target = {
      .firm = "Partner Service GmbH", .street = "Werkstraße 3", .plzCity = "04109 Leipzig"};
  note.goal = "Reparatur";
  // Prose, or lists of short lines as typed into the fields: the tallest they get, taller
  // than a page.
  struct Case {
    const char* what;
    std::string conditionNotes, errorNotes;
  };
  for (const Case& c :
       {Case{"prose", fullNotes("Zustand", damages, ", "), fullNotes("Befund", faults, ", ")},
        Case{"lines", fullNotes("Z", {"Riss", "Delle", "Kratzer"}, "\n"),
             fullNotes("B", {"Bild", "Ton", "Akku", "WLAN"}, "\n")}}) {
    LongJobFixture f(false);
    f.job.conditionNotes = c.conditionNotes;
    f.job.errorNotes = c.errorNotes;
    f.job.jobSum = 249;
    f.job.historie = std::vector<JobHistorie>{};
    for (int i = 1; i <= 2; ++i) {
      JobHistorie h;
      h.datum = DateTime::local(2024, 3, 5 + i, 9, 0);
      h.worker = "Lena Vogt";
      h.message = "Eintrag" + std::to_string(i);
      h.isPublic = true;
      f.job.historie->push_back(h);
    }
    ASSERT_GE(QString::fromStdString(f.job.errorNotes).size(), 480) << c.what;
    const std::vector<std::string> condition =
        wordsOf(f.job.condition + " (" + f.job.conditionNotes + ")");
    const std::vector<std::string> fault =
        wordsOf("Display, Akku, Ladebuchse, Hauptkamera (" + f.job.errorNotes + ")");

    JobPdfExtras extras;
    extras.loaner = Loaner{{.name = loanerName, .imei = "990000862471854"}};
    Kva kva;
    kva.kvaPrice = 249;
    using SamePage = std::vector<std::pair<std::string, std::string>>;
    const struct {
      const char* name;
      std::string pdf;
      bool withCondition;
      SamePage together;  // words the flow must not part
    } documents[] = {
        {"receipt",
         test::readFile(PDFApi::generateJobPdf(f.job, f.customer, Device{}, false, std::nullopt,
                                               f.store, extras)),
         true,
         {{"erteilt:", "zurückerhalten:"}}},
        {"estimate",
         test::readFile(
             PDFApi::generateKvaPdf(kva, f.job, f.customer, f.store, false, std::nullopt)),
         true,
         {{"Preis:", "ausführen"}, {"entsorgen", "Unterschrift:"}}},
        {"history",
         test::readFile(
             PDFApi::generateHistoriePdf(f.job, f.customer, false, std::nullopt, f.store, {})),
         true,
         {{"Mitarbeiter", "Eintrag1"}}},
        {"delivery note",
         test::readFile(PDFApi::generateDeliveryNote(note, f.job, "4711", "", f.store,
                                                     MyUser{.firstName = "Lena"})),
         false,
         {}},
    };
    for (const auto& d : documents) {
      const std::string what = std::string(c.what) + ", " + d.name;
      const auto words = test::pdfWords(d.pdf);
      std::vector<std::string> expected = d.withCondition ? condition : std::vector<std::string>{};
      for (const std::string& w : d.withCondition ? fault : wordsOf(f.job.errorNotes))
        expected.push_back(w);
      if (std::string(d.name) == "receipt")
        for (const std::string& w : wordsOf(loanerName)) expected.push_back(w);
      for (const std::string& w : expected)
        EXPECT_TRUE(test::findWord(words, w)) << what << ": " << w << " missing";
      expectClearLayout(d.pdf, words, what, d.withCondition);
      for (int page = 2; page <= test::pdfPages(d.pdf); ++page)
        EXPECT_TRUE(namesJob(words, page)) << what << " page " << page;
      for (const auto& [a, b] : d.together)
        EXPECT_EQ(pageOf(words, a, what), pageOf(words, b, what)) << what << ": " << a << " " << b;
      // The lists are taller than the first page holds under the head.
      if (std::string(c.what) == "lines") {
        EXPECT_GE(test::pdfPages(d.pdf), 2) << what;
      }
    }
  }

  test::JobDocumentFixture f;
  Kva kva;
  kva.kvaPrice = 99;
  for (const auto& [name, pdf] :
       {std::pair<const char*, std::string>{
            "receipt", test::readFile(PDFApi::generateJobPdf(f.job, f.customer, Device{}, false,
                                                             std::nullopt, f.store))},
        {"estimate", test::readFile(PDFApi::generateKvaPdf(kva, f.job, f.customer, f.store, false,
                                                           std::nullopt))},
        {"history", test::readFile(PDFApi::generateHistoriePdf(f.job, f.customer, false,
                                                               std::nullopt, f.store, {}))},
        {"delivery note",
         test::readFile(PDFApi::generateDeliveryNote(note, f.job, "4711", "", f.store, MyUser{}))}})
    EXPECT_EQ(test::pdfPages(pdf), 1) << name;
}

}  // namespace
}  // namespace korvanto
