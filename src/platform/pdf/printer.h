#pragma once
// Printing finished PDFs: every page is rendered by poppler and drawn on a QPrinter.
#include <memory>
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
//
// The dialog belongs to its parent (the editor that prints): it blocks the parent's window
// while it is open and goes with the parent; a request that arrives after the parent has
// gone opens nothing. Without a parent it blocks the window active when it opens. One
// print dialog at a time in the program: while one is open, another request brings that
// one to the front instead of opening a second.
class DialogPrinter : public Printer {
 public:
  explicit DialogPrinter(QWidget* parent = nullptr);
  // GUI thread; for a printer made before its editor.
  void setParent(QWidget* parent);
  bool print(const std::string& pdf, const std::string& documentName) override;

 private:
  struct Owner;
  // Read on the GUI thread only, when the posted dialog opens.
  std::shared_ptr<Owner> owner_;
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
