#include "platform/pdf/printer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "core/config.h"
#include "core/logger.h"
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

// Where the dialog's "print to file" proposes to write: the document's own name in the
// Downloads folder, beside the program's other documents. Empty without such a folder.
QString printFileProposal(const std::string& documentName) {
  const QString folder = QString::fromStdString(config::downloadsDir());
  if (folder.isEmpty()) return {};
  QString name = QString::fromStdString(documentName);
  for (QChar& c : name)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
      c = QLatin1Char('_');
  if (name.isEmpty()) name = QStringLiteral("Dokument");
  return QDir(folder).filePath(name + QStringLiteral(".pdf"));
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

struct DialogPrinter::Owner {
  QPointer<QWidget> parent;  // guarded: the editor may be gone when the dialog would open
  bool hadParent = false;
};

namespace {

// The one print dialog of the program.
QPointer<QPrintDialog> g_openPrintDialog;

}  // namespace

DialogPrinter::DialogPrinter(QWidget* parent) : owner_(std::make_shared<Owner>()) {
  setParent(parent);
}

void DialogPrinter::setParent(QWidget* parent) {
  owner_->parent = parent;
  owner_->hadParent = parent != nullptr;
}

bool DialogPrinter::print(const std::string& pdf, const std::string& documentName) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) throw std::runtime_error("Drucken ist ohne Programmfenster nicht möglich.");
  QSizeF firstPage;
  try {
    firstPage = pdf::pdfPageSize(pdf, 0);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("Drucken fehlgeschlagen: ") + e.what());
  }
  // The task owns its copies: the caller (often a handler on its worker) goes on at once.
  QMetaObject::invokeMethod(
      app,
      [owner = owner_, pdf, documentName, firstPage] {
        if (owner->hadParent && !owner->parent) {
          logger().i("Druckdialog nicht geöffnet: der Editor ist geschlossen");
          return;
        }
        if (g_openPrintDialog) {
          // A second dialog would hide behind the first and outlive its editor.
          g_openPrintDialog->raise();
          g_openPrintDialog->activateWindow();
          return;
        }
        QPointer<QWidget> parent =
            owner->parent ? owner->parent.data() : QApplication::activeWindow();
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        const QString proposal = printFileProposal(documentName);
        // The dialog takes the file name it proposes from the printer as it is opened;
        // setting one also chooses "print to file", so the printer goes back to the
        // system's printers right after: only the proposal stays.
        if (!proposal.isEmpty()) printer->setOutputFileName(proposal);
        auto* dialog = new QPrintDialog(printer.get(), parent.data());
        if (!proposal.isEmpty()) printer->setOutputFormat(QPrinter::NativeFormat);
        printer->setDocName(QString::fromStdString(documentName));
        printer->setPageLayout(layoutFor(firstPage));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The connection keeps the printer until the dialog is gone.
        QObject::connect(dialog, &QDialog::accepted, dialog, [printer, pdf, parent] {
          try {
            printPdfPages(*printer, pdf);
          } catch (const std::exception& e) {
            const std::string text = std::string("Drucken fehlgeschlagen: ") + e.what();
            logger().e(text);
            auto* box =
                new QMessageBox(QMessageBox::Warning, QStringLiteral("Drucken"),
                                QString::fromStdString(text), QMessageBox::Ok, parent.data());
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
          }
        });
        g_openPrintDialog = dialog;
        dialog->open();  // window modal: the parent's window waits for the answer
      },
      Qt::QueuedConnection);
  return true;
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
