/*
 * Checks how finished documents leave the program: saved to the Downloads folder, handed to the
 * handler that opens files, or printed to a PDF. The cases redirect the folder, the handler or the
 * output file and then look at what arrived there, so no viewer and no real printer is needed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "core/config.h"
#include "platform/documents/kva_history_fixture.h"
#include "platform/documents/pdf_tools.h"
#include "platform/pdf/document_files.h"
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/printer.h"
#include "support/test_env.h"

namespace korvanto {
namespace {

std::string samplePdf(pdf::PageFormat format, int pages) {
  pdf::PdfDocument doc;
  for (int i = 1; i <= pages; ++i) doc.addPage(format, pdf::text("Seite " + std::to_string(i)));
  return doc.bytes();
}

TEST(DocumentFiles, SavingReplacesTheFileOfTheSameNameInDownloads) {
  // A folder of its own: other tests leave their documents in the shared one.
  test::TempDir downloads;
  test::ScopedSetting downloadsSetting("DOWNLOADS_DIR", downloads.path());
  // Longer than the text saved next, so remains of the old content would show if the file were
  // overwritten without being cut.
  const std::string first = saveDocument("Auftrag_12345.pdf", "alt und länger");
  const std::string second = saveDocument("Auftrag_12345.pdf", "neu");
  EXPECT_EQ(first, config::downloadsDir() + "/Auftrag_12345.pdf");
  EXPECT_EQ(second, first);
  EXPECT_EQ(test::readFile(second), "neu");
  // A name from user text cannot leave the folder.
  const std::string escaped = saveDocument("Lieferschein_1_../../x.pdf", "y");
  EXPECT_EQ(QFileInfo(QString::fromStdString(escaped)).absolutePath().toStdString(),
            QDir(QString::fromStdString(config::downloadsDir())).absolutePath().toStdString());
  // Three saves leave two files: both versions of Auftrag_12345.pdf share one, the name with
  // slashes makes the other.
  EXPECT_EQ(QDir(QString::fromStdString(config::downloadsDir())).entryList(QDir::Files).size(), 2);
}

TEST(DocumentFiles, AnUnusableFolderFailsInGerman) {
  test::TempDir dir;
  test::writeFile(dir.file("datei"), "x");
  // A folder cannot be created below a regular file, whatever rights the user has, so saving fails
  // on any account.
  test::ScopedEnv downloads("KORVANTO_DOWNLOADS_DIR", dir.file("datei/Downloads"));  // below a file
  try {
    saveDocument("Rechnung_1.pdf", "neu");
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    // Searching backwards from position 0 can match at the start alone, so this tests the prefix
    // and leaves the reason after the colon open.
    EXPECT_EQ(std::string(e.what()).rfind("Datei konnte nicht gespeichert werden: ", 0), 0u)
        << e.what();
  }
}

TEST(DocumentFiles, OpenFileCanBeReplaced) {
  std::vector<std::string> opened;
  setOpenFileHandler([&](const std::string& path) { opened.push_back(path); });
  openFile("/tmp/Auftrag_1.pdf");
  // The handler refers to the local vector and must be gone before the test returns.
  setOpenFileHandler({});
  EXPECT_EQ(opened, (std::vector<std::string>{"/tmp/Auftrag_1.pdf"}));
}

TEST(Printing, EveryPageIsPrintedInItsOwnSize) {
  test::TempDir dir;
  struct Case {
    pdf::PageFormat format;
    int pages;
    const char* size;
  };
  for (const Case& c : {Case{pdf::PageFormat::label(), 4, "144 x 72 pts"},
                        Case{pdf::PageFormat::a4(), 2, "595 x 842 pts"}}) {
    // Both rounds use the same path, so the second print also has to replace the four label pages
    // with two of A4.
    const std::string out = dir.file("druck.pdf");
    PdfFilePrinter printer(out);
    EXPECT_TRUE(printer.print(samplePdf(c.format, c.pages), "Document"));
    const std::string printed = test::readFile(out);
    EXPECT_EQ(test::pdfPages(printed), c.pages);
    EXPECT_EQ(test::pdfPageSize(printed), c.size);
  }
  PdfFilePrinter printer(dir.file("x.pdf"));
  EXPECT_THROW(printer.print("kein PDF", "Document"), std::runtime_error);
}

}  // namespace
}  // namespace korvanto
