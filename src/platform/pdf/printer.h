#pragma once
// Printing finished PDFs: every page is rendered by poppler and drawn on a QPrinter.
#include <string>

class QPrinter;
class QWidget;

namespace korvanto {

class Printer {
 public:
  virtual ~Printer() = default;
  // Prints the PDF under the document name; false when the user cancelled.
  // Throws std::runtime_error with a German text when the PDF cannot be printed.
  virtual bool print(const std::string& pdf, const std::string& documentName) = 0;
};

// Draws every page of the PDF on the printer, one printer page per PDF page in the
// PDF page's own size, without margins.
void printPdfPages(QPrinter& printer, const std::string& pdf);

// Asks with the system's print dialog, then prints. Runs the dialog on the GUI thread
// (waits there when called from another thread).
class DialogPrinter : public Printer {
 public:
  explicit DialogPrinter(QWidget* parent = nullptr) : parent_(parent) {}
  bool print(const std::string& pdf, const std::string& documentName) override;

 private:
  QWidget* parent_;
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
