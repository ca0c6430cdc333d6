#pragma once
// Printing finished PDFs: every page is rendered by poppler and drawn on a QPrinter.
#include <QPointer>
#include <string>

class QPrinter;
class QWidget;

namespace korvanto {

class Printer {
 public:
  virtual ~Printer() = default;
  // Prints the PDF under the document name, or hands it to the user to print; false when
  // nothing was printed. Throws std::runtime_error with a German text when the PDF
  // cannot be printed. Safe to call from any thread.
  virtual bool print(const std::string& pdf, const std::string& documentName) = 0;
};

// Draws every page of the PDF on the printer, one printer page per PDF page in the
// PDF page's own size, without margins.
void printPdfPages(QPrinter& printer, const std::string& pdf);

// Opens the system's print dialog on the GUI thread and prints when the user confirms.
// print() checks the PDF, posts the dialog and returns true at once, never waiting for
// the GUI (handlers call it from their worker). A failure while printing is shown in a
// message box.
class DialogPrinter : public Printer {
 public:
  explicit DialogPrinter(QWidget* parent = nullptr);
  bool print(const std::string& pdf, const std::string& documentName) override;

 private:
  // Guarded: the parent may be gone by the time the posted dialog opens.
  QPointer<QWidget> parent_;
};

// Prints into a PDF file through the same path (tests, "print to file").
class PdfFilePrinter : public Printer {
 public:
  explicit PdfFilePrinter(std::string outputPath) : outputPath_(std::move(outputPath)) {}
  bool print(const std::string& pdf, const std::string& documentName) override;

 private:
  std::string outputPath_;
};

}  // namespace korvanto
