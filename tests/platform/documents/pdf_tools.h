#pragma once
// Reading PDFs back with the poppler command-line tools and zbar.
#include <QImage>
#include <optional>
#include <string>
#include <vector>

namespace korvanto::test {

// Runs a program; returns its standard output. Fails the test when it cannot start.
std::string run(const std::string& program, const std::vector<std::string>& args,
                int* exitCode = nullptr);

// Writes the bytes into a temporary file that lives as long as the test process.
std::string pdfFile(const std::string& bytes);

std::string pdfText(const std::string& pdf);   // pdftotext, reading order
std::string pdfFonts(const std::string& pdf);  // pdffonts table
int pdfPages(const std::string& pdf);
std::string pdfPageSize(const std::string& pdf);  // pdfinfo "Page size" value, e.g. "144 x 72 pts"
int pdfImageCount(const std::string& pdf);        // pictures drawn (pdfimages -list)
// A picture drawn in the document as pdfimages -png gives it back: its samples, its soft
// mask (null when it has none) and its resolution on the page.
struct PdfPicture {
  QImage image;
  QImage mask;
  double xPpi = 0, yPpi = 0;
};
std::vector<PdfPicture> pdfPictures(const std::string& pdf);
// Lines of text per page as pdftotext -bbox-layout sees them.
std::vector<std::string> pdfLines(const std::string& pdf);
// The first of the typed lines that is not on a line of the paper of its own, after the
// one before it; "" when each is (a paper line may carry more: a label, brackets).
std::string lineNotApart(const std::vector<std::string>& paper,
                         const std::vector<std::string>& typed);
// The document's lines in reading order as one text, joined by a blank (by nothing after
// a line ending in a hyphen), so a value wrapped over lines reads back whole.
std::string flowText(const std::string& pdf);
// Left edge in points of the first word equal to `word` on page 1; -1 when absent.
double wordLeft(const std::string& pdf, const std::string& word);
// Page 1 rendered in grey at the resolution (dots per inch).
QImage renderedPage(const std::string& pdf, int dpi);
// Codes zbarimg finds on the first page rendered at 300 dpi ("QR-Code:jb-1").
std::vector<std::string> decodeCodes(const std::string& pdf);

// A word as pdftotext -bbox places it, in points from its page's top-left corner.
struct PdfWord {
  int page;  // from 1
  double xMin, yMin, xMax, yMax;
  std::string text;
};
std::vector<PdfWord> pdfWords(const std::string& pdf);

// The first word equal to `text` (from the word `from` on); nullptr when absent.
const PdfWord* findWord(const std::vector<PdfWord>& words, const std::string& text,
                        std::size_t from = 0);

struct Box {
  double x0, y0, x1, y1;
};
// Where page 1 draws its QR code (dark marks in the right 60 pt of the text width that no
// word covers, at least 40 pt tall); none when there is no such mark.
std::optional<Box> qrCodeBox(const std::string& pdf, const std::vector<PdfWord>& words);

// A PNG of one colour (0xAARRGGBB; opaque ones without an alpha channel), as photos
// and signatures arrive.
std::string pngBytes(int width, int height, unsigned argb);

// The text contains the part.
inline bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace korvanto::test
