/*
 * Lays out content on pages and draws them into one PDF in memory. Positions are settled first and
 * painted later through renderPage(), which serves single pages and sections alike. All pages
 * share one context, so a font or picture used on several is stored once. bytes() comes last,
 * since it completes the font data before saving.
 */
#include "platform/pdf/pdf_document.h"

#include <algorithm>
#include <deque>

#include "platform/pdf/painter.h"
#include "platform/pdf/rasterizer.h"

namespace korvanto::pdf {

struct PdfDocument::Impl {
  LayoutContext ctx;
  int pages = 0;

  struct Placed {
    NodePtr node;
    double x, y;
  };

  // The order gives the layers: paper below, then content, foreground on top. Content is drawn
  // between save() and restore(), so its clip does not cut the foreground. That clip spans the
  // full width and cuts at the top and bottom margins. A page counts only once it is drawn without
  // error.
  void renderPage(const PageFormat& format, const std::vector<Placed>& items,
                  const PageDecoration& decoration, bool clipToContent) {
    HPDF_Page page = HPDF_AddPage(ctx.doc());
    ctx.check("PDF-Seite konnte nicht angelegt werden");
    HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(format.width));
    HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(format.height));
    Painter painter(ctx, page, format.height);
    if (decoration.letterPaper && !decoration.letterPaper->empty())
      drawBackground(painter, format, decoration);
    painter.save();
    if (clipToContent) {
      painter.clip(0, format.margins.top, format.width,
                   std::max(0.0, format.height - format.margins.top - format.margins.bottom));
    }
    for (const Placed& p : items) p.node->paint(painter, p.x, p.y);
    painter.restore();
    if (decoration.foreground) {
      if (NodePtr fg = decoration.foreground()) {
        fg->layout(ctx, format.width);
        fg->paint(painter, 0, 0);
      }
    }
    ctx.check("PDF-Seite konnte nicht gezeichnet werden");
    ++pages;
  }

  void drawBackground(Painter& painter, const PageFormat& format,
                      const PageDecoration& decoration) {
    HPDF_Image img = ctx.image(letterPaperImage(*decoration.letterPaper));
    const double iw = HPDF_Image_GetWidth(img), ih = HPDF_Image_GetHeight(img);
    if (iw <= 0 || ih <= 0) return;
    // The smaller ratio keeps the whole picture on the page: 1000 by 1000 on 600 by 800 gives 0.6,
    // and centring leaves 100 above and below.
    const double scale = std::min(format.width / iw, format.height / ih);
    const double w = iw * scale, h = ih * scale;
    double x = 0, y = 0;
    if (decoration.placement == BackgroundPlacement::Centered) {
      x = (format.width - w) / 2;
      y = (format.height - h) / 2;
    }
    painter.image(img, x, y, w, h);
  }
};

PdfDocument::PdfDocument() : impl_(std::make_unique<Impl>()) {}
PdfDocument::~PdfDocument() = default;

int PdfDocument::pageCount() const {
  return impl_->pages;
}

void PdfDocument::addPage(const PageFormat& format, const NodePtr& content,
                          const PageDecoration& decoration) {
  const double width = std::max(0.0, format.width - format.margins.left - format.margins.right);
  content->layout(impl_->ctx, width);
  impl_->renderPage(format, {{content, format.margins.left, format.margins.top}}, decoration,
                    false);
}

void PdfDocument::addSection(const PageFormat& format, const std::vector<NodePtr>& items,
                             int maxPages, const PageDecoration& decoration) {
  const double width = std::max(0.0, format.width - format.margins.left - format.margins.right);
  const double top = format.margins.top;
  const double bottom = format.height - format.margins.bottom;
  // Nothing is painted until every item has its place, so too many pages throw before one is
  // added. An empty list still gives one page.
  std::vector<std::vector<Impl::Placed>> pages(1);
  double y = top;
  // The page holds items, not only its continuation head.
  bool pageHasItems = false;
  std::deque<NodePtr> queue(items.begin(), items.end());
  const auto tooMany = [&] {
    return PdfError("Das Dokument braucht mehr als " + std::to_string(maxPages) +
                    " Seiten und wurde nicht erstellt.");
  };
  while (!queue.empty()) {
    NodePtr node = queue.front();
    queue.pop_front();
    const Size s = node->layout(impl_->ctx, width);
    if (y + s.h <= bottom + 1e-6) {
      pages.back().push_back({node, format.margins.left, y});
      y += s.h;
      pageHasItems = true;
      continue;
    }
    // Pieces replace their item at the front of the queue, which keeps the order, and are tried on
    // the rest of this page. A node must at some point return none, or the loop would not end.
    if (auto parts = node->pieces(); !parts.empty()) {
      queue.insert(queue.begin(), parts.begin(), parts.end());
      continue;
    }
    // Only a page with items is left behind; breaking again from a fresh one would go on without
    // end for an item taller than a page.
    if (pageHasItems) {
      if (static_cast<int>(pages.size()) >= maxPages) throw tooMany();
      pages.emplace_back();
      y = top;
      pageHasItems = false;
      if (decoration.continuation) {
        // The number counts from the start of this section, so its second page gets 2.
        if (NodePtr head = decoration.continuation(static_cast<int>(pages.size()))) {
          y += head->layout(impl_->ctx, width).h;
          pages.back().push_back({std::move(head), format.margins.left, top});
        }
      }
      queue.push_front(node);
      continue;
    }
    // Taller than a whole page and not divisible: it is cut off at the page's bottom.
    pages.back().push_back({node, format.margins.left, y});
    // Marks the page as full, so the next item with any height moves on.
    y = bottom;
    pageHasItems = true;
  }
  // Catches a limit below 1, as the first page exists without a test.
  if (static_cast<int>(pages.size()) > maxPages) throw tooMany();
  for (const auto& page : pages) impl_->renderPage(format, page, decoration, true);
}

std::string PdfDocument::bytes() {
  if (impl_->pages == 0) throw PdfError("Das Dokument hat keine Seiten.");
  HPDF_Doc doc = impl_->ctx.doc();
  impl_->ctx.finish();
  HPDF_SaveToStream(doc);
  impl_->ctx.check("PDF konnte nicht erstellt werden");
  std::string out(HPDF_GetStreamSize(doc), '\0');
  // Goes in as the room available and comes back as the bytes read.
  HPDF_UINT32 read = static_cast<HPDF_UINT32>(out.size());
  HPDF_ResetStream(doc);
  HPDF_ReadFromStream(doc, reinterpret_cast<HPDF_BYTE*>(out.data()), &read);
  out.resize(read);
  impl_->ctx.check("PDF konnte nicht gelesen werden");
  return out;
}

}  // namespace korvanto::pdf
