#pragma once
// A PDF built in memory with libharu: Helvetica (regular, bold, oblique) in the
// WinAnsi encoding, not embedded.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/pdf/layout.h"

namespace korvanto::pdf {

struct PageFormat {
  double width = 595.2756;  // A4 portrait in points
  double height = 841.8898;
  Insets margins = Insets::all(0.001);

  static PageFormat a4(Insets margins = Insets::all(0.001)) {
    return {595.2756, 841.8898, margins};
  }
  static PageFormat label(double width = 144, double height = 72) { return {width, height, {}}; }
};

enum class BackgroundPlacement { TopLeft, Centered };

// What every page of a page or section carries besides its content.
struct PageDecoration {
  // Letter paper: the first page of these PDF bytes, drawn over the whole page
  // (margins ignored), fitted with its proportions; nothing when empty.
  std::optional<std::string> letterPaper;
  BackgroundPlacement placement = BackgroundPlacement::Centered;
  // Drawn over the content of every page, laid out on the whole page (e.g. a stamp).
  std::function<NodePtr()> foreground;
  // Sections only: opens every page after the first, above its items, so a page that
  // lost the document's header still names what it belongs to; given the page number.
  std::function<NodePtr(int page)> continuation;
};

class PdfDocument {
 public:
  PdfDocument();
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // One page; content that does not fit is cut off at the page edge.
  void addPage(const PageFormat& format, const NodePtr& content,
               const PageDecoration& decoration = {});

  // Items flowing over as many pages as needed: an item that does not fit on the rest
  // of a page is split where it can be (columns between children, text between lines)
  // and otherwise moved to the next page. More than maxPages pages fail with PdfError
  // and leave the document unchanged.
  void addSection(const PageFormat& format, const std::vector<NodePtr>& items, int maxPages,
                  const PageDecoration& decoration = {});

  int pageCount() const;
  // The finished PDF.
  std::string bytes();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvanto::pdf
