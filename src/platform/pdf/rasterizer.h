#pragma once
// Rendering pages of PDF bytes to pictures with poppler.
#include <QColor>
#include <QImage>
#include <memory>
#include <string>

namespace Poppler {
class Document;
}

namespace korvanto::pdf {

// PDF bytes opened once for several pages. Throws PdfError when the bytes are no
// readable PDF or a page does not exist.
class PdfReader {
 public:
  explicit PdfReader(const std::string& pdf);
  ~PdfReader();
  int pageCount() const;
  QSizeF pageSize(int pageIndex) const;  // points
  QImage render(int pageIndex, int widthPx, int heightPx,
                const QColor& background = Qt::white) const;

 private:
  std::unique_ptr<Poppler::Document> doc_;
};

// Page `pageIndex` (0-based) of the PDF at exactly widthPx x heightPx on the
// background colour. Throws PdfError when the bytes are no readable PDF or the page
// does not exist.
QImage renderPdfPage(const std::string& pdf, int pageIndex, int widthPx, int heightPx,
                     const QColor& background = Qt::white);

// Size in points of a page of the PDF.
QSizeF pdfPageSize(const std::string& pdf, int pageIndex = 0);

// The first page of a letter paper as a picture for page backgrounds (JPEG bytes at
// five pixels per point). Rendered once per process for the same bytes.
std::string letterPaperImage(const std::string& pdf);

}  // namespace korvanto::pdf

namespace korvanto {

// The first page as PNG bytes at five pixels per point on white (previews of letter
// paper). One picture, whatever the page count.
std::string convertPdfToImages(const std::string& pdf);

}  // namespace korvanto
