#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <optional>

#include "platform/documents/kva_history_fixture.h"
#include "platform/documents/pdf_tools.h"
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/rasterizer.h"
#include "platform/pdf/win_ansi.h"

namespace korvanto::pdf {
namespace {

using test::pdfLines;
using test::pdfText;

std::string onePage(const NodePtr& content, PageFormat format = PageFormat::a4(),
                    const PageDecoration& decoration = {}) {
  PdfDocument doc;
  doc.addPage(format, content, decoration);
  return doc.bytes();
}

std::string picture(const char* format, QColor color = Qt::red) {
  QImage img(40, 20, QImage::Format_RGB32);
  img.fill(color);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, format);
  return out.toStdString();
}

std::string letterPaper() {
  return onePage(column({gap(20), text("BRIEFKOPF Werkstatt", {.size = 30, .bold = true})}));
}

TEST(WinAnsi, MapsEveryCharacterToOneByteOrAPlainForm) {
  struct Case {
    const char* in;
    std::string out;
  };
  const Case cases[] = {
      {"Grüße",
       "Gr\xFC\xDF"
       "e"},
      {"12,50 €", "12,50 \x80"},
      {"„Zitat“ – Ende…", "\x84Zitat\x93 \x96 Ende\x85"},
      {"Şahin Kołodziej", "Sahin Kolodziej"},
      {"Łódź Đuro ı",
       "L\xF3"
       "dz Duro i"},
      {"ﬁne ½", "fine \xBD"},
      {"Жук 日本", "??? ??"},
      {"a\tb\r\nc", "a b c"},
      {"bad \xC3( \xFF", "bad ?( ?"},
      {"cut \xE2\x82", "cut ??"},
      {"zero\u200Bwidth\uFEFF", "zerowidth"},
  };
  for (const Case& c : cases) EXPECT_EQ(toWinAnsi(c.in), c.out) << c.in;
}

TEST(PdfDocument, LettersPrintAsTypedAndOnlyDocumentsThatNeedItEmbedAFont) {
  struct Case {
    const char* what;
    std::vector<std::string> texts;
    const char* fontFolder;  // nullptr: the installed one
    std::vector<std::string> shown;
    bool embedded;
  };
  const std::vector<Case> cases{
      {"standard letters only",
       {"Kunde: Müller – „Grüße“ für 12,50 € …", "Reparaturauftrag", "schräg"},
       nullptr,
       {"Kunde: Müller – „Grüße“ für 12,50 € …", "Reparaturauftrag", "schräg"},
       false},
      {"letters beyond the standard font",
       {"Kunde: Yıldız-Łukasik, Dvořákova 7, Čáslav", "Şişli Ayşe", "schräg Kołodziej"},
       nullptr,
       {"Kunde: Yıldız-Łukasik, Dvořákova 7, Čáslav", "Şişli Ayşe", "schräg Kołodziej"},
       true},
      {"no face installed: plain letters as before",
       {"Kunde: Yıldız-Łukasik", "Şişli", "schräg"},
       "/nonexistent-font-folder",
       {"Kunde: Yildiz-Lukasik", "Sisli", "schräg"},
       false},
  };
  for (const Case& c : cases) {
    std::optional<test::ScopedSetting> folder;
    if (c.fontFolder) folder.emplace("DOCUMENT_FONT_DIR", c.fontFolder);
    const std::string pdf = onePage(column({
        text(c.texts[0], {.size = 10}),
        text(c.texts[1], {.size = 19, .bold = true}),
        text(c.texts[2], {.size = 7, .italic = true}),
    }));
    const std::string t = pdfText(pdf);
    for (const std::string& s : c.shown)
      EXPECT_NE(t.find(s), std::string::npos) << c.what << ": " << s << "\n" << t;
    const std::string fonts = test::pdfFonts(pdf);
    EXPECT_EQ(fonts.find(" yes ") != std::string::npos, c.embedded) << c.what << "\n" << fonts;
    EXPECT_EQ(fonts.find("LiberationSans") != std::string::npos, c.embedded) << c.what;
    if (!c.embedded) {
      for (const char* name : {"Helvetica ", "Helvetica-Bold ", "Helvetica-Oblique "})
        EXPECT_NE(fonts.find(name), std::string::npos) << c.what << "\n" << fonts;
      EXPECT_NE(fonts.find("WinAnsi"), std::string::npos) << fonts;
    } else {
      for (const char* name : {"LiberationSans ", "LiberationSans-Bold", "LiberationSans-Italic"})
        EXPECT_NE(fonts.find(name), std::string::npos) << c.what << "\n" << fonts;
      EXPECT_LT(pdf.size(), 1'000'000u) << "the embedded faces carry the glyphs used";
    }
  }
}

// Pictographs print from the symbols' face; a character no face has prints as a mark,
// never as "?". Each face may be missing: the other ones still print what they have.
TEST(PdfDocument, PictographsPrintFromTheSymbolFaceAndWhatNoFaceHasAsAMark) {
  const std::string letters = "/usr/share/fonts/truetype/liberation2";
  const std::string symbols = "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf";
  ASSERT_TRUE(QFile::exists(QString::fromStdString(symbols))) << "fonts-symbola is missing";
  test::TempDir lettersOnly, symbolsOnly;
  for (const char* style : {"Regular", "Bold", "Italic", "BoldItalic"}) {
    const std::string name = std::string("LiberationSans-") + style + ".ttf";
    QFile::link(QString::fromStdString(letters + "/" + name),
                QString::fromStdString(lettersOnly.file(name)));
  }
  QFile::link(QString::fromStdString(symbols),
              QString::fromStdString(symbolsOnly.file("Symbola_hint.ttf")));
  struct Case {
    const char* what;
    std::optional<std::string> folder;  // none: the installed faces
    std::vector<std::string> shown;
    bool symbolFace;
  };
  // "🫠" came after the symbols' face was made: no face has it.
  const std::vector<Case> cases{
      {"installed faces", std::nullopt, {"Lena😀", "Łukasik ✔ 🔧", "Yıldız □"}, true},
      {"no symbols' face", lettersOnly.path(), {"Lena□", "Łukasik □ □", "Yıldız □"}, false},
      // It has letters beyond WinAnsi too.
      {"only the symbols' face", symbolsOnly.path(), {"Lena😀", "Łukasik ✔ 🔧", "Yıldız □"}, true},
      {"no face", "/nonexistent-font-folder", {"Lena", "Lukasik", "Yildiz"}, false},
  };
  for (const Case& c : cases) {
    std::optional<test::ScopedSetting> folder;
    if (c.folder) folder.emplace("DOCUMENT_FONT_DIR", *c.folder);
    const std::string pdf = onePage(column({
        text("Lena😀", {.size = 10}),
        text("Łukasik ✔ 🔧", {.size = 12, .bold = true}),
        text("Yıldız 🫠", {.size = 8, .italic = true}),
    }));
    const std::string t = pdfText(pdf);
    for (const std::string& s : c.shown)
      EXPECT_NE(t.find(s), std::string::npos) << c.what << ": " << s << "\n" << t;
    EXPECT_EQ(t.find('?'), std::string::npos) << c.what << "\n" << t;
    const std::string fonts = test::pdfFonts(pdf);
    EXPECT_EQ(fonts.find("Symbola") != std::string::npos, c.symbolFace) << c.what << "\n" << fonts;
    EXPECT_LT(pdf.size(), 1'000'000u) << c.what << ": the embedded faces carry the glyphs used";
    // Without any face the marks are drawn: something dark follows each word.
    if (!c.folder || *c.folder != "/nonexistent-font-folder") continue;
    const QImage page = test::renderedPage(pdf, 144);
    const auto words = test::pdfWords(pdf);
    for (const char* word : {"Lena", "Yildiz"}) {
      const test::PdfWord* w = test::findWord(words, word);
      ASSERT_TRUE(w) << word;
      int dark = 0;
      for (int y = static_cast<int>(w->yMin * 2); y < w->yMax * 2; ++y)
        for (int x = static_cast<int>(w->xMax * 2) + 8; x < (w->xMax + 12) * 2; ++x)
          dark += qGray(page.pixel(x, y)) < 128;
      EXPECT_GT(dark, 10) << "no mark after " << word;
    }
  }
}

TEST(PdfDocument, WrapsToTheWidthAndMarksWhatALineLimitCuts) {
  const std::string words = "eins zwei drei vier fünf sechs sieben acht neun zehn elf zwölf";
  struct Case {
    std::string text;
    int maxLines;
    std::size_t expectLines;
    bool cut;
  };
  const std::string beyond = "Yıldız Łukasik Dvořákova Čáslav Şişli Yılmaz Schneider Kołodziej";
  for (const Case& c : {Case{words, 0, 4, false}, Case{words, 2, 2, true}, Case{words, 1, 1, true},
                        Case{beyond, 0, 5, false}, Case{beyond, 2, 2, true}}) {
    // About three words fit into 80 pt at 10 pt.
    const auto lines =
        pdfLines(onePage(text(c.text, {.size = 10}, {.width = 80, .maxLines = c.maxLines})));
    ASSERT_EQ(lines.size(), c.expectLines) << c.text << " " << c.maxLines;
    EXPECT_EQ(lines.front().rfind(c.text.substr(0, c.text.find(' ')), 0), 0u) << lines.front();
    const std::string lastWord = c.text.substr(c.text.rfind(' ') + 1);
    EXPECT_EQ(lines.back().find(lastWord) != std::string::npos, !c.cut) << lines.back();
    // What is cut off is marked: the last line shown ends in "…".
    EXPECT_EQ(lines.back().ends_with("…"), c.cut) << lines.back();
  }
  // A word wider than its line breaks after a hyphen that fits rather than anywhere.
  EXPECT_EQ(pdfLines(onePage(text("DSP-IP13PM-OLED-01", {.size = 10}, {.width = 70}))),
            (std::vector<std::string>{"DSP-IP13PM-", "OLED-01"}));
  // A word longer than the line is split, and the widths of mapped characters count:
  // forty "ş" are as wide as forty "s".
  const std::string longWord(40, 's');
  std::string mapped;
  for (int i = 0; i < 40; ++i) mapped += "ş";
  EXPECT_EQ(pdfLines(onePage(text(longWord, {.size = 10}, {.width = 50}))).size(),
            pdfLines(onePage(text(mapped, {.size = 10}, {.width = 50}))).size());
  EXPECT_GT(pdfLines(onePage(text(longWord, {.size = 10}, {.width = 50}))).size(), 2u);
  // Explicit line breaks start new lines, however they were typed; a long line still
  // wraps in its width.
  EXPECT_EQ(pdfLines(onePage(text("Kunden\nNummer", {.size = 8}))),
            (std::vector<std::string>{"Kunden", "Nummer"}));
  EXPECT_EQ(pdfLines(onePage(
                text("eins\r\nzwei\rdrei vier fünf sechs sieben", {.size = 10}, {.width = 80}))),
            (std::vector<std::string>{"eins", "zwei", "drei vier fünf", "sechs sieben"}));
}

// A soft hyphen (as pasted from an office program) shows only where the line breaks at
// it, as a hyphen, in the standard font and in the embedded face alike.
TEST(PdfDocument, ASoftHyphenShowsOnlyWhereTheLineBreaks) {
  struct Case {
    std::string text;
    double width;
    std::vector<std::string> lines;
  };
  const std::string word = "Geräte\u00ADversicherung";
  const Case cases[] = {
      {"Die " + word + " zahlt", 200, {"Die Geräteversicherung zahlt"}},
      {"Die " + word + " zahlt", 90, {"Die Geräte-", "versicherung zahlt"}},
      // A word longer than the line breaks at its last soft hyphen that fits.
      {word, 70, {"Geräte-", "versicherung"}},
      {"Ge\u00ADräte\u00ADver\u00ADsiche\u00ADrung", 70, {"Gerätever-", "sicherung"}},
      // A typed hyphen further on gives the fuller line.
      {"Ge\u00ADräteversicherungs-Vertrag", 120, {"Geräteversicherungs-", "Vertrag"}},
      {"Ayşe " + word, 300, {"Ayşe Geräteversicherung"}},
      {"Ayşe " + word, 90, {"Ayşe Geräte-", "versicherung"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pdfLines(onePage(text(c.text, {.size = 10}, {.width = c.width}))), c.lines)
        << c.text << " in " << c.width << " pt";
}

TEST(PdfDocument, SectionsFlowOverPagesUpToTheirLimit) {
  std::vector<NodePtr> rows;
  for (int i = 1; i <= 120; ++i) rows.push_back(text("Zeile " + std::to_string(i), {.size = 10}));
  // Top and bottom margins as the cost estimate has them: about 50 lines per page.
  const PageFormat format = PageFormat::a4({0.001, 180, 0.001, 60});

  PdfDocument flowing;
  flowing.addSection(format, {text("Kopf", {.bold = true}), column(rows)}, 5);
  const std::string pdf = flowing.bytes();
  EXPECT_EQ(test::pdfPages(pdf), 3);
  const auto lines = pdfLines(pdf);
  EXPECT_EQ(lines.size(), 121u);  // every line once, none lost at a page break
  EXPECT_EQ(lines.back(), "Zeile 120");
  // One text of typed lines flows over the pages the same way.
  std::string typed;
  for (int i = 1; i <= 120; ++i) typed += (i > 1 ? "\n" : "") + ("Zeile " + std::to_string(i));
  PdfDocument typedFlow;
  typedFlow.addSection(format, {text("Kopf", {.bold = true}), text(typed, {.size = 10})}, 5);
  EXPECT_EQ(test::pdfPages(typedFlow.bytes()), 3);
  EXPECT_EQ(pdfLines(typedFlow.bytes()), lines);

  PdfDocument limited;
  limited.addPage(PageFormat::a4(), text("erste Seite"));
  try {
    limited.addSection(format, {column(rows)}, 2);
    FAIL() << "page limit not enforced";
  } catch (const PdfError& e) {
    EXPECT_STREQ(e.what(), "Das Dokument braucht mehr als 2 Seiten und wurde nicht erstellt.");
  }
  EXPECT_EQ(limited.pageCount(), 1);  // the failed section added nothing
}

TEST(PdfDocument, LetterPaperIsTheBackgroundOfEveryPage) {
  const std::string paper = letterPaper();
  std::vector<NodePtr> items;
  for (int i = 0; i < 90; ++i) items.push_back(text("Eintrag " + std::to_string(i)));
  for (bool withPaper : {true, false}) {
    PageDecoration decoration;
    if (withPaper) decoration.letterPaper = paper;
    PdfDocument doc;
    doc.addSection(PageFormat::a4({0.001, 170, 0.001, 60}), items, 20, decoration);
    const std::string pdf = doc.bytes();
    ASSERT_EQ(test::pdfPages(pdf), 3);
    EXPECT_EQ(test::pdfImageCount(pdf), withPaper ? 3 : 0);
    // The letter paper is a picture behind the text, not text of its own.
    EXPECT_EQ(pdfText(pdf).find("BRIEFKOPF"), std::string::npos);
  }
  // Preview picture: five pixels per point.
  QImage preview;
  const std::string png = convertPdfToImages(paper);
  ASSERT_TRUE(preview.loadFromData(QByteArray(png.data(), static_cast<qsizetype>(png.size()))));
  EXPECT_EQ(preview.size(), QSize(2976, 4209));
  EXPECT_THROW(convertPdfToImages("kein PDF"), PdfError);
}

TEST(PdfDocument, CodesDecodeToTheirContent) {
  const std::string pdf = onePage(column({
      box(qrCode("jb-65f1a2b3c4d5e6f7a8b9", 80, QrLevel::H), {.padding = Insets::all(20)}),
      box(code128("351234567890123", 200, 30), {.padding = Insets::all(20)}),
      code128("", 130, 10),  // empty content draws nothing and does not fail
      qrCode("", 50, QrLevel::L),
      code128(std::string(300, '7'), 130, 10),  // too long for the symbology: left out
  }));
  auto codes = test::decodeCodes(pdf);
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, (std::vector<std::string>{"CODE-128:351234567890123",
                                             "QR-Code:jb-65f1a2b3c4d5e6f7a8b9"}));
  // A serial number typed with a character outside Latin-1 is coded as printed.
  EXPECT_EQ(
      test::decodeCodes(onePage(box(code128("SN-Ş42", 200, 30), {.padding = Insets::all(20)}))),
      (std::vector<std::string>{"CODE-128:SN-S42"}));
}

TEST(PdfDocument, ImagesFromBytesAndTheirErrors) {
  const std::string pdf = onePage(row({
      image(picture("PNG"), 100, 40), image(picture("JPEG", Qt::blue), 100, 40),
      image(picture("BMP", Qt::green), 100, 40),  // through Qt
  }));
  EXPECT_EQ(test::pdfImageCount(pdf), 3);
  EXPECT_THROW(
      {
        try {
          onePage(image("kein Bild", 10, 10));
        } catch (const PdfError& e) {
          EXPECT_STREQ(e.what(), "Bild konnte nicht gelesen werden.");
          throw;
        }
      },
      PdfError);
}

TEST(PdfDocument, LabelPagesAndAStampOverTheContent) {
  PdfDocument doc;
  for (int i = 0; i < 3; ++i) {
    doc.addPage(PageFormat::label(), row({text("12345", {.size = 17.5, .bold = true}),
                                          expanded(gap(0)), qrCode("jb-x", 30, QrLevel::L)}));
  }
  PageDecoration stamped;
  stamped.foreground = [] {
    return box(
        transformed(box(text("Storniert", {.size = 20, .bold = true}),
                        {.padding = {60, 8, 60, 8}, .fill = Color::hex("#FF0000")}),
                    3.14159265 / 12, 0.4),
        {.width = 595.2756, .height = 841.8898, .alignX = Align::Center, .alignY = Align::Center});
  };
  doc.addSection(PageFormat::a4(), {text("Rechnung")}, 20, stamped);
  const std::string pdf = doc.bytes();
  EXPECT_EQ(test::pdfPages(pdf), 4);
  EXPECT_EQ(test::pdfPageSize(pdf), "144 x 72 pts");
  // Turned text comes out of pdftotext in pieces unless read raw.
  const std::string t = test::run("pdftotext", {"-raw", test::pdfFile(pdf), "-"});
  EXPECT_NE(t.find("Storniert"), std::string::npos) << t;
  EXPECT_NE(pdf.find("/ca 0.4"), std::string::npos);  // the stamp is translucent
}

}  // namespace
}  // namespace korvanto::pdf
