/*
 * Turns PDF bytes into pictures through poppler: a document is opened once, a page is looked up by
 * index, and the wanted pixel size decides the resolution it is drawn at. The free functions open
 * their own reader for each picture or size, while letterPaperImage also keeps a few encoded
 * pictures in a process-wide list behind a mutex. Bytes that cannot be read, missing pages and
 * failed drawing or encoding surface as PdfError.
 */
#include "platform/pdf/rasterizer.h"

#include <poppler-qt6.h>

#include <QBuffer>
#include <cmath>
#include <list>
#include <memory>
#include <mutex>

#include "platform/pdf/layout.h"
#include "platform/pdf/painter.h"

namespace korvanto::pdf {
namespace {

// Equals 360 dpi, so a page of 595 x 842 points becomes 2975 x 4210 pixels.
constexpr double kPixelsPerPoint = 5;

void quietPoppler(const QString&, const QVariant&) {}

std::unique_ptr<Poppler::Document> openPdf(const std::string& pdf) {
  // Unreadable input is reported by the exception below, not on standard error.
  static const bool quiet = [] {
    // The handler is global to poppler; the static initialiser sets it once, before the first
    // load, even when several threads open documents.
    Poppler::setDebugErrorFunction(&quietPoppler, QVariant());
    return true;
  }();
  (void)quiet;
  auto doc =
      Poppler::Document::loadFromData(QByteArray(pdf.data(), static_cast<qsizetype>(pdf.size())));
  // A document that needs a password counts as unreadable, because none is ever supplied.
  if (!doc || doc->isLocked()) throw PdfError("Die PDF-Datei konnte nicht gelesen werden.");
  doc->setRenderHint(Poppler::Document::Antialiasing, true);
  doc->setRenderHint(Poppler::Document::TextAntialiasing, true);
  return doc;
}

std::unique_ptr<Poppler::Page> pageOf(Poppler::Document& doc, int pageIndex) {
  std::unique_ptr<Poppler::Page> page;
  // The range is checked first, and a null page from poppler ends in the same exception. The
  // message counts from 1, so index 0 is reported as page 1.
  if (pageIndex >= 0 && pageIndex < doc.numPages()) page = doc.page(pageIndex);
  if (!page) throw PdfError("Die PDF-Datei hat keine Seite " + std::to_string(pageIndex + 1) + ".");
  return page;
}

std::string encode(const QImage& image, const char* format, int quality) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, format, quality))
    throw PdfError("Das Bild der PDF-Seite konnte nicht gespeichert werden.");
  return out.toStdString();
}

}  // namespace

PdfReader::PdfReader(const std::string& pdf) : doc_(openPdf(pdf)) {}
PdfReader::~PdfReader() = default;

int PdfReader::pageCount() const {
  return doc_->numPages();
}

QSizeF PdfReader::pageSize(int pageIndex) const {
  return pageOf(*doc_, pageIndex)->pageSizeF();
}

QImage PdfReader::render(int pageIndex, int widthPx, int heightPx, const QColor& background) const {
  // The paper colour belongs to the document, not the page, so it is set before each drawing;
  // otherwise the colour of an earlier call would remain.
  doc_->setPaperColor(background);
  auto page = pageOf(*doc_, pageIndex);
  const QSizeF pt = page->pageSizeF();
  if (pt.width() <= 0 || pt.height() <= 0 || widthPx <= 0 || heightPx <= 0)
    throw PdfError("Die PDF-Seite hat keine Größe.");
  // Each axis gets its own resolution, so the page fills the rounded pixel size exactly: 595
  // points on 2480 pixels give about 300 dpi. The check above keeps both divisors positive.
  const double xres = 72.0 * widthPx / pt.width(), yres = 72.0 * heightPx / pt.height();
  QImage image = page->renderToImage(xres, yres, 0, 0, widthPx, heightPx);
  if (image.isNull()) throw PdfError("Die PDF-Seite konnte nicht gezeichnet werden.");
  return image;
}

QImage renderPdfPage(const std::string& pdf, int pageIndex, int widthPx, int heightPx,
                     const QColor& background) {
  return PdfReader(pdf).render(pageIndex, widthPx, heightPx, background);
}

QSizeF pdfPageSize(const std::string& pdf, int pageIndex) {
  return PdfReader(pdf).pageSize(pageIndex);
}

namespace {

// The first page at five pixels per point on white.
QImage firstPageImage(const std::string& pdf) {
  const PdfReader reader(pdf);
  const QSizeF pt = reader.pageSize(0);
  return reader.render(0, static_cast<int>(std::lround(pt.width() * kPixelsPerPoint)),
                       static_cast<int>(std::lround(pt.height() * kPixelsPerPoint)));
}

}  // namespace

std::string letterPaperImage(const std::string& pdf) {
  // A few recent letter papers, newest first; rendering one takes far longer than a page.
  static std::mutex mutex;
  static std::list<std::pair<std::string, std::string>> cache;
  const std::string key = contentKey(pdf);
  {
    std::lock_guard lock(mutex);
    for (auto it = cache.begin(); it != cache.end(); ++it) {
      if (it->first == key) {
        // Moves the hit to the front without copying it, which keeps the list ordered by last use.
        cache.splice(cache.begin(), cache, it);
        return cache.front().second;
      }
    }
  }
  // Drawn without holding the lock, so a request for a cached paper does not wait for a new one.
  const QImage image = firstPageImage(pdf);
  // JPEG goes into the PDF as it is, without decoding and compressing again per document.
  std::string jpeg = encode(image.convertToFormat(QImage::Format_RGB888), "JPEG", 90);
  std::lock_guard lock(mutex);
  cache.emplace_front(key, jpeg);
  // A fifth entry pushes out the one unused for longest.
  if (cache.size() > 4) cache.pop_back();
  return jpeg;
}

}  // namespace korvanto::pdf

namespace korvanto {

std::string convertPdfToImages(const std::string& pdf) {
  return pdf::encode(pdf::firstPageImage(pdf), "PNG", -1);
}

}  // namespace korvanto
