// The head of every job document (address, numbers block, QR code) and the device block
// under it with the longest one-line values the records hold: no text runs into another,
// nor into a code, and the reference prints whole.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <cmath>
#include <functional>

#include "pdf_api/pdf_api.h"
#include "platform/documents/kva_history_fixture.h"
#include "platform/documents/pdf_tools.h"
#include "support/test_env.h"

namespace korvanto {
namespace {

using test::Box;
using test::PdfWord;

// The one-line texts of the records hold up to this many characters.
constexpr int kLongest = 255;

// The phrase repeated and cut to the length in characters (not bytes).
std::string filledTo(const std::string& phrase, int length = kLongest) {
  QString out;
  while (out.size() < length) out += QString::fromStdString(phrase) + " ";
  return out.left(length).trimmed().toStdString();
}

std::string headWordText(const PdfWord& w) {
  return "\"" + w.text + "\" p" + std::to_string(w.page) + " (" + std::to_string(w.xMin) + ", " +
         std::to_string(w.yMin) + ")-(" + std::to_string(w.xMax) + ", " + std::to_string(w.yMax) +
         ")";
}

bool reachesBox(const PdfWord& w, const Box& b, double margin) {
  constexpr double kTolerance = 0.3;
  return std::min(w.xMax, b.x1 + margin) - std::max(w.xMin, b.x0 - margin) > kTolerance &&
         std::min(w.yMax, b.y1 + margin) - std::max(w.yMin, b.y0 - margin) > kTolerance;
}

// Where page 1 draws the bars of a Code 128 of 130 pt beside the device block's labels:
// pixel rows with many changes from dark to light there, at least 6 pt of them in a row.
std::optional<Box> code128Box(const std::string& pdf) {
  constexpr double kScale = 2;  // pixels per point
  constexpr double kLeft = 79 + 140, kWidth = 130;
  const QImage image = test::renderedPage(pdf, 144);
  if (image.isNull()) return std::nullopt;
  std::optional<Box> run;
  for (int y = 0; y < image.height(); ++y) {
    const uchar* line = image.constScanLine(y);
    int changes = 0;
    for (int x = static_cast<int>(kLeft * kScale) + 1; x < (kLeft + kWidth) * kScale; ++x)
      changes += line[x - 1] < 128 && line[x] >= 128;
    if (changes >= 25) {
      if (!run) run = Box{kLeft, y / kScale, kLeft + kWidth, y / kScale};
      run->y1 = (y + 1) / kScale;
    } else if (run && run->y1 - run->y0 >= 6) {
      return run;
    } else {
      run.reset();
    }
  }
  return std::nullopt;
}

// No two words share a spot, and none reaches a code drawn on page 1.
void expectHeadApart(const std::string& pdf, const std::string& what, bool withBarcode,
                     std::vector<PdfWord>* wordsOut = nullptr) {
  const std::vector<PdfWord> words = test::pdfWords(pdf);
  for (std::size_t i = 0; i < words.size(); ++i)
    for (std::size_t j = i + 1; j < words.size(); ++j)
      if (words[i].page == words[j].page &&
          reachesBox(words[i], {words[j].xMin, words[j].yMin, words[j].xMax, words[j].yMax}, 0))
        ADD_FAILURE() << what << ": " << headWordText(words[i]) << " overlaps "
                      << headWordText(words[j]);
  std::vector<std::pair<const char*, Box>> codes;
  if (const auto qr = test::qrCodeBox(pdf, words))
    codes.emplace_back("the QR code", *qr);
  else
    ADD_FAILURE() << what << ": no QR code found";
  if (withBarcode) {
    if (const auto bars = code128Box(pdf))
      codes.emplace_back("the barcode", *bars);
    else
      ADD_FAILURE() << what << ": no barcode found";
  }
  for (const auto& [name, box] : codes)
    for (const PdfWord& w : words)
      if (w.page == 1 && reachesBox(w, box, 1))
        ADD_FAILURE() << what << ": " << headWordText(w) << " at " << name;
  if (wordsOut) *wordsOut = words;
}

// The words right of the label and from its line down, in reading order, without blanks:
// a value wrapped in its column reads back in one piece.
std::string valueBeside(const std::vector<PdfWord>& words, const std::string& label) {
  const PdfWord* at = test::findWord(words, label);
  if (!at) return "";
  std::vector<PdfWord> right;
  for (const PdfWord& w : words)
    if (w.page == at->page && w.xMin > at->xMax && w.yMax > at->yMin) right.push_back(w);
  std::stable_sort(right.begin(), right.end(), [](const PdfWord& a, const PdfWord& b) {
    return std::pair(std::lround(a.yMin), a.xMin) < std::pair(std::lround(b.yMin), b.xMin);
  });
  std::string out;
  for (const PdfWord& w : right) out += w.text;
  return out;
}

std::string blanksRemoved(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}

struct LongHeadValue {
  const char* what;
  std::function<void(test::JobDocumentFixture&, DeliveryNote&)> give;
};

// Each long value alone and all at once, on the receipt, the estimate, the history and
// the delivery note: the numbers block, the address and the device block keep apart from
// each other and from the codes, and the reference reads whole beside its label.
TEST(DocumentHeadLayout, LongestValuesKeepHeadAndDeviceBlockApart) {
  const std::string reference = filledTo(
      "RMA-2024-000815 Rückruf vor Reparatur erwünscht, Garantiefall Hersteller "
      "Ticket-Nr. 4711-0815-AB");
  const std::string firm =
      filledTo("Yıldız-Łukasik Mobilfunk und Reparatur GmbH & Co. KG Zweigniederlassung");
  const std::string street =
      filledTo("Friedrich-Wilhelm-von-Steuben-Straße 232–234, Aufgang C, Hinterhof links");
  const std::string model =
      filledTo("Telefon 15 Pro Max Sonderedition Titan Schwarz 1 TB Dual-SIM");
  const std::vector<LongHeadValue> values{
      {"reference", [&](auto& f, auto&) { f.job.reference = reference; }},
      {"firm",
       [&](auto& f, DeliveryNote& n) {
         f.customer.firm = firm;
         n.target.firm = firm;
       }},
      {"street",
       [&](auto& f, DeliveryNote& n) {
         f.customer.street = street;
         n.target.street = street;
       }},
      {"model", [&](auto& f, auto&) { f.job.modell = model; }},
      {"reference and model",
       [&](auto& f, auto&) {
         f.job.reference = reference;
         f.job.modell = model;
       }},
      {"all at once",
       [&](auto& f, DeliveryNote& n) {
         f.job.reference = reference;
         f.customer.firm = firm;
         f.customer.street = street;
         f.job.modell = model;
         n.target = {.firm = firm,
                     .partner = filledTo("Anna-Katharina Yıldız-Łukasik"),
                     .street = street,
                     .plzCity = filledTo("04109 Leipzig-Südvorstadt")};
       }},
  };
  test::ScopedSetting portal{"PARTNER_PORTAL_URL", "https://portal.example.de/"};
  for (const LongHeadValue& value : values) {
    test::JobDocumentFixture f;
    f.customer.telephone = "030 1234567";
    f.customer.mobile = "0171 2345678";
    f.job.storage = "B-12";
    f.job.jobSum = 249;
    f.store.showIMEI = true;
    DeliveryNote note;
    note.target = {
        .firm = "Partner Service GmbH", .street = "Werkstraße 3", .plzCity = "04109 Leipzig"};
    note.goal = "Reparatur";
    value.give(f, note);
    Kva kva;
    kva.kvaPrice = 249;
    const struct {
      const char* name;
      std::string pdf;
      bool barcode, withReference;
    } documents[] = {
        {"receipt",
         test::readFile(
             PDFApi::generateJobPdf(f.job, f.customer, Device{}, false, std::nullopt, f.store)),
         true, true},
        {"estimate",
         test::readFile(
             PDFApi::generateKvaPdf(kva, f.job, f.customer, f.store, false, std::nullopt)),
         false, true},
        {"history",
         test::readFile(
             PDFApi::generateHistoriePdf(f.job, f.customer, false, std::nullopt, f.store, {})),
         false, true},
        {"delivery note",
         test::readFile(PDFApi::generateDeliveryNote(note, f.job, "4711", "", f.store,
                                                     MyUser{.firstName = "Lena"})),
         false, false},
    };
    for (const auto& d : documents) {
      const std::string what = std::string(value.what) + ", " + d.name;
      std::vector<PdfWord> words;
      expectHeadApart(d.pdf, what, d.barcode, &words);
      if (d.withReference && f.job.reference) {
        EXPECT_TRUE(test::has(valueBeside(words, "Referenz:"), blanksRemoved(reference)))
            << what << ": " << valueBeside(words, "Referenz:");
      }
    }
  }
}

}  // namespace
}  // namespace korvanto
