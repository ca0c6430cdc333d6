#include "platform/pdf/printer.h"

#include <QApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/pdf/layout.h"
#include "platform/pdf/rasterizer.h"

namespace korvanto {

namespace {

// Pages are rendered at most at this resolution: label and office printers gain
// nothing above it, and a page at 1200 dpi would take half a gigabyte.
constexpr int kMaxDpi = 300;

QPageLayout layoutFor(const QSizeF& points) {
  const QPageSize size(points, QPageSize::Point, QString(), QPageSize::ExactMatch);
  return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

}  // namespace

void printPdfPages(QPrinter& printer, const std::string& pdf) {
  const pdf::PdfReader reader(pdf);
  if (reader.pageCount() == 0) throw std::runtime_error("Das Dokument hat keine Seiten.");
  printer.setFullPage(true);
  printer.setPageLayout(layoutFor(reader.pageSize(0)));
  QPainter painter;
  if (!painter.begin(&printer))
    throw std::runtime_error("Der Drucker konnte nicht geöffnet werden.");
  const int dpi = std::min(printer.resolution() > 0 ? printer.resolution() : kMaxDpi, kMaxDpi);
  for (int index = 0; index < reader.pageCount(); ++index) {
    const QSizeF points = reader.pageSize(index);
    if (index > 0) {
      printer.setPageLayout(layoutFor(points));
      printer.newPage();
    }
    const int w = static_cast<int>(std::lround(points.width() * dpi / 72.0));
    const int h = static_cast<int>(std::lround(points.height() * dpi / 72.0));
    painter.drawImage(QRectF(QPointF(0, 0), painter.viewport().size()),
                      reader.render(index, w, h, Qt::white));
  }
  painter.end();
}

bool DialogPrinter::print(const std::string& pdf, const std::string& documentName) {
  bool printed = false;
  std::string failure;
  auto run = [&] {
    try {
      QPrinter printer(QPrinter::HighResolution);
      printer.setDocName(QString::fromStdString(documentName));
      printer.setPageLayout(layoutFor(pdf::pdfPageSize(pdf, 0)));
      QPrintDialog dialog(&printer, parent_);
      if (dialog.exec() != QDialog::Accepted) return;
      printPdfPages(printer, pdf);
      printed = true;
    } catch (const std::exception& e) {
      failure = e.what();
    }
  };
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) throw std::runtime_error("Drucken ist ohne Programmfenster nicht möglich.");
  if (QThread::currentThread() == app->thread())
    run();
  else
    QMetaObject::invokeMethod(app, run, Qt::BlockingQueuedConnection);
  if (!failure.empty()) throw std::runtime_error("Drucken fehlgeschlagen: " + failure);
  return printed;
}

bool PdfFilePrinter::print(const std::string& pdf, const std::string& documentName) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(outputPath_));
  printer.setDocName(QString::fromStdString(documentName));
  printPdfPages(printer, pdf);
  return true;
}

}  // namespace korvanto
