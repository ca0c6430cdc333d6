#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QTest>
#include <future>
#include <memory>

#include "core/config.h"
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/printer.h"

using namespace std::chrono_literals;

namespace korvanto {
namespace {

std::string printerTestPdf() {
  pdf::PdfDocument doc;
  doc.addPage(pdf::PageFormat::label(), pdf::text("Seite 1"));
  return doc.bytes();
}

QPrintDialog* openPrintDialog() {
  QPrintDialog* found = nullptr;
  (void)QTest::qWaitFor(
      [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* d = qobject_cast<QPrintDialog*>(w); d && d->isVisible()) found = d;
        return found != nullptr;
      },
      5000);
  return found;
}

// A handler prints from its worker while the GUI thread is busy: print() must not wait.
TEST(DialogPrinter, PrintsFromAWorkerWithoutWaitingForTheGui) {
  DialogPrinter printer;
  auto printing =
      std::async(std::launch::async, [&] { return printer.print(printerTestPdf(), "Document"); });
  ASSERT_EQ(printing.wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(printing.get());

  QPrintDialog* dialog = openPrintDialog();
  ASSERT_NE(dialog, nullptr);
  QPointer<QPrintDialog> guard(dialog);
  dialog->reject();
  EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 5000));
}

// "Print to file" proposes the document's own name in the Downloads folder, not
// "Document.pdf" in the home folder that the next print would overwrite.
TEST(DialogPrinter, ProposesTheDocumentsNameInDownloads) {
  const QString downloads = QString::fromStdString(config::downloadsDir());
  DialogPrinter printer;
  ASSERT_TRUE(printer.print(printerTestPdf(), "Etiketten_12345"));
  QPrintDialog* dialog = openPrintDialog();
  ASSERT_NE(dialog, nullptr);
  QPointer<QPrintDialog> guard(dialog);
  auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->text(), QDir(downloads).filePath(QStringLiteral("Etiketten_12345.pdf")));
  // Only proposed: nothing is written until the user prints.
  EXPECT_FALSE(QFileInfo::exists(file->text()));
  dialog->reject();
  EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 5000));
}

QList<QPrintDialog*> shownPrintDialogs() {
  QApplication::processEvents();  // the posted dialogs
  QList<QPrintDialog*> shown;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QPrintDialog*>(w); d && d->isVisible()) shown << d;
  return shown;
}

// One print dialog at a time: a second one would hide behind the first and stay open after
// its editor. The dialog goes with its parent; a request whose parent went opens nothing.
TEST(DialogPrinter, OneDialogAtATimeThatGoesWithItsParent) {
  auto parent = std::make_unique<QWidget>();
  parent->show();
  DialogPrinter printer(parent.get());
  ASSERT_TRUE(printer.print(printerTestPdf(), "Etikett"));
  ASSERT_TRUE(printer.print(printerTestPdf(), "Etiketten_Abholschein"));
  DialogPrinter other;  // another editor's printer
  ASSERT_TRUE(other.print(printerTestPdf(), "Auftrag"));
  const QList<QPrintDialog*> shown = shownPrintDialogs();
  ASSERT_EQ(shown.size(), 1);
  QPointer<QPrintDialog> dialog = shown.front();
  EXPECT_EQ(dialog->parentWidget(), parent.get());
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);

  parent.reset();
  EXPECT_TRUE(dialog.isNull());

  auto gone = std::make_unique<QWidget>();
  DialogPrinter late(gone.get());
  ASSERT_TRUE(late.print(printerTestPdf(), "Etikett"));
  gone.reset();  // the editor closed before the dialog could open
  EXPECT_TRUE(shownPrintDialogs().isEmpty());

  // Once the dialog is answered, the next one opens.
  ASSERT_TRUE(other.print(printerTestPdf(), "Auftrag"));
  ASSERT_EQ(shownPrintDialogs().size(), 1);
  QPointer<QPrintDialog> next = shownPrintDialogs().front();
  next->reject();
  EXPECT_TRUE(QTest::qWaitFor([&] { return next.isNull(); }, 5000));
}

TEST(DialogPrinter, RejectsWhatIsNoPdfAtOnce) {
  DialogPrinter printer;
  EXPECT_THROW(printer.print("kein PDF", "Document"), std::runtime_error);
}

}  // namespace
}  // namespace korvanto
