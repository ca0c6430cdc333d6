#pragma once
// Internal to the PDF layer: measuring and drawing on libharu.
#include <hpdf.h>

#include <map>
#include <optional>
#include <string>

#include "platform/pdf/layout.h"

namespace korvanto::pdf {

// Key of a byte content (for caches of images and rendered pages).
std::string contentKey(const std::string& bytes);

class LayoutContext {
 public:
  LayoutContext();
  ~LayoutContext();
  LayoutContext(const LayoutContext&) = delete;
  LayoutContext& operator=(const LayoutContext&) = delete;

  HPDF_Doc doc() const { return doc_; }
  HPDF_Font font(const TextStyle& style);
  // Width in points of WinAnsi bytes.
  double textWidth(const std::string& winAnsi, const TextStyle& style);
  // One image object per distinct content in this document.
  HPDF_Image image(const std::string& bytes);
  // Throws PdfError when libharu reported an error since the last check.
  void check(const char* what);

 private:
  HPDF_Doc doc_ = nullptr;
  std::map<int, HPDF_Font> fonts_;
  std::map<std::string, HPDF_Image> images_;
  static void onError(HPDF_STATUS error, HPDF_STATUS detail, void* data);
  HPDF_STATUS error_ = 0;
  HPDF_STATUS detail_ = 0;
  friend class Painter;
};

class Painter {
 public:
  Painter(LayoutContext& ctx, HPDF_Page page, double pageHeight)
      : ctx_(ctx), page_(page), pageHeight_(pageHeight) {}

  LayoutContext& context() { return ctx_; }
  // WinAnsi bytes with the baseline at y (top-down).
  void text(double x, double baseline, const std::string& winAnsi, const TextStyle& style);
  void rect(double x, double y, double w, double h, double radius, const std::optional<Color>& fill,
            const std::optional<Color>& stroke, double lineWidth);
  void fillRect(double x, double y, double w, double h, const Color& color);
  void line(double x1, double y1, double x2, double y2, const Color& color, double width);
  void image(HPDF_Image image, double x, double y, double w, double h);

  void save();
  void restore();
  void clip(double x, double y, double w, double h);
  void rotateAbout(double cx, double cy, double radians);
  void setOpacity(double opacity);

 private:
  double py(double y) const { return pageHeight_ - y; }
  void roundedPath(double x, double y, double w, double h, double r);
  LayoutContext& ctx_;
  HPDF_Page page_;
  double pageHeight_;
};

}  // namespace korvanto::pdf
