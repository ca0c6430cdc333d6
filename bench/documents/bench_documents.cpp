// Building PDFs with the layout layer: a receipt-like page with and without letter
// paper (and the letter paper's one-time rendering), a 50-row table and 100 label pages.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>

#include "platform/pdf/pdf_document.h"
#include "platform/pdf/rasterizer.h"

namespace pdf = korvanto::pdf;

namespace {

// Fixed widths of 90 and 130 make rows stacked in a column line up: the labels end at one edge and
// the values begin at one edge.
pdf::NodePtr labelValue(const std::string& label, const std::string& value) {
  return pdf::row({pdf::text(label, {.size = 10}, {.width = 90, .align = pdf::Align::End}),
                   pdf::text(value, {.size = 10, .bold = true}, {.width = 130})});
}

pdf::NodePtr receipt() {
  using namespace pdf;
  auto header = column({
      text("Werkstattnummer 1042", {.size = 8}),
      gap(5),
      row({column(
               {text("Müller GmbH", {.size = 10}), text("Frau Ayşe Kołodziej", {.size = 10}),
                text("Hauptstraße 12", {.size = 10}), text("12345 Berlin", {.size = 10}), gap(30)},
               Align::Start, 250),
           expanded(gap(0)),
           column({labelValue("Auftragsnummer:    ", "120001"),
                   labelValue("Kundennummer:    ", "100042"),
                   labelValue("Telefonnummer:    ", "030 1234567"),
                   labelValue("Datum:    ", "05.03.2024")})}),
      gap(70),
      row({expanded(gap(0)), qrCode("jb-65f1a2b3c4d5e6f7a8b9", 50, QrLevel::H)}),
  });
  auto body = column({
      text("Reparaturauftrag", {.size = 19, .bold = true}),
      gap(20),
      row({text("Hersteller:", {.bold = true}, {.width = 140}), text("Apfel", {.bold = true})}),
      row({text("Gerät:", {.bold = true}, {.width = 140}), text("Telefon 15 Pro", {.bold = true})}),
      gap(5),
      row({text("IMEI / SN:", {.size = 10}, {.width = 140}),
           text("351234567890123", {.size = 10})}),
      row({hgap(140), code128("351234567890123", 130, 10)}),
      row({text("Vorraussichtlicher Preis:", {.size = 10}, {.width = 140}),
           box(text("149,00 Euro", {.size = 10, .color = Color::white()}),
               {.padding = Insets::all(5), .fill = Color::hex("#4caf50"), .radius = 3})}),
      row({text("Fehlerbeschreibung:", {.size = 10}, {.width = 140}),
           text("Display gebrochen, Akku schwach (Kunde meldet Ausfälle – bitte prüfen)",
                {.size = 10}, {.width = 350, .maxLines = 3})}),
      gap(40),
      text("Hinweis", {.size = 8, .bold = true}),
      text("Für Datenverlust wird keine Haftung übernommen.", {.size = 8}),
  });
  // Header and body each get a place of their own, both at 79 and 90 apart, so a header that grows
  // does not push the body down as it would in a column.
  return box(stack({{79, 172, header}, {79, 262, body}}), {.padding = {0, 0, 54, 0}});
}

// Returns a one-page PDF held in memory. The gap of 700 puts the last text near the foot of an A4
// page, which is 842 points high, so the background has content at both ends.
std::string letterPaper() {
  pdf::PdfDocument doc;
  doc.addPage(
      pdf::PageFormat::a4(),
      pdf::column({pdf::text("Handy Klinik – Reparatur aller Marken", {.size = 24, .bold = true}),
                   pdf::gap(700),
                   pdf::text("Bankverbindung · Steuernummer · Telefon", {.size = 8})}));
  return doc.bytes();
}

void BM_ReceiptPage(benchmark::State& state) {
  for (auto _ : state) {
    pdf::PdfDocument doc;
    // The receipt is put together anew for each document, so the time includes building the node
    // tree as well as turning it into bytes.
    doc.addPage(pdf::PageFormat::a4(), receipt());
    benchmark::DoNotOptimize(doc.bytes());
  }
}
BENCHMARK(BM_ReceiptPage)->Unit(benchmark::kMillisecond);

void BM_ReceiptPageWithLetterPaper(benchmark::State& state) {
  const std::string paper = letterPaper();
  // Paper and decoration are made before the loop and used again for each document. The rest
  // equals BM_ReceiptPage, so the difference between the two figures is what the background costs.
  pdf::PageDecoration decoration{paper, pdf::BackgroundPlacement::TopLeft, {}};
  for (auto _ : state) {
    pdf::PdfDocument doc;
    doc.addPage(pdf::PageFormat::a4(), receipt(), decoration);
    benchmark::DoNotOptimize(doc.bytes());
  }
}
BENCHMARK(BM_ReceiptPageWithLetterPaper)->Unit(benchmark::kMillisecond);

// What the first document with a new letter paper pays once per process.
void BM_LetterPaperConversion(benchmark::State& state) {
  const std::string paper = letterPaper();
  // Calls the conversion directly instead of through a document, so each round converts the same
  // bytes.
  for (auto _ : state) benchmark::DoNotOptimize(korvanto::convertPdfToImages(paper));
}
BENCHMARK(BM_LetterPaperConversion)->Unit(benchmark::kMillisecond);

void BM_Table50Rows(benchmark::State& state) {
  using namespace pdf;
  for (auto _ : state) {
    // The widths 30, 260 and 60 have to match those of the rows below, since each row is a node of
    // its own; otherwise the columns drift apart.
    std::vector<NodePtr> items{box(
        row({text("Pos.", {.size = 10, .bold = true}, {.width = 30}),
             text("Bezeichnung", {.size = 10, .bold = true}, {.width = 260}),
             text("Gesamt P.", {.size = 10, .bold = true}, {.width = 60, .align = Align::End})}),
        {.fill = Color::hex("#c9c9c9")})};
    for (int i = 1; i <= 50; ++i) {
      items.push_back(
          box(row({text(std::to_string(i), {.size = 10}, {.width = 30}),
                   text("Displayeinheit Original mit Rahmen, Position " + std::to_string(i),
                        {.size = 10}, {.width = 260}),
                   text("89,90 €", {.size = 10}, {.width = 60, .align = Align::End})}),
              {.padding = {79, 3, 54, 4}}));
    }
    PdfDocument doc;
    // The items are more than one page holds: of 842 points in height 170 and 60 are kept free,
    // which leaves 612, while 50 rows of 10-point text with 7 points of padding need about 850.
    // Breaking the list across pages is therefore part of the figure.
    doc.addSection(PageFormat::a4({0.001, 170, 0.001, 60}), items, 20);
    benchmark::DoNotOptimize(doc.bytes());
  }
}
BENCHMARK(BM_Table50Rows)->Unit(benchmark::kMillisecond);

void BM_Labels100(benchmark::State& state) {
  using namespace pdf;
  for (auto _ : state) {
    PdfDocument doc;
    // The loop number goes into the QR code and into the large number, so no two pages are alike.
    // Level L has the least error correction and so needs fewer modules, which suits a code of 30
    // points; the receipt uses H at 50.
    for (int i = 0; i < 100; ++i) {
      doc.addPage(
          PageFormat::label(144, 72),
          box(row({column({text("05.03.2024", {.size = 8, .bold = true}), gap(3),
                           qrCode("jb-65f1a2b3c4d5e6f7a8b" + std::to_string(i), 30, QrLevel::L)}),
                   expanded(gap(0)),
                   column({text(std::to_string(120000 + i), {.size = 17.5, .bold = true}),
                           text("Max", {.size = 8}), text("Mustermann", {.size = 8}),
                           text("A-12", {.size = 15, .bold = true})},
                          Align::End)}),
              {.padding = Insets::all(5)}));
    }
    benchmark::DoNotOptimize(doc.bytes());
  }
}
BENCHMARK(BM_Labels100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Has to come before the QGuiApplication, which picks its platform plugin while being
  // constructed. The last argument 0 keeps a value that is already set.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
