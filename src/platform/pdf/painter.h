#pragma once
// Internal to the PDF layer: measuring and drawing on libharu.
#include <hpdf.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/pdf/layout.h"
#include "platform/pdf/unicode_font.h"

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
  // Width in points of WinAnsi bytes, or with unicode of UTF-8 text, each character from
  // the face that has it (see hasGlyph).
  double textWidth(const std::string& text, const TextStyle& style, bool unicode = false);
  // An embedded face has the character: the letters' face, else the symbols' face (both
  // read when the document began). A character neither has prints as a substitute mark.
  bool hasGlyph(char32_t cp) const;
  // Completes what the document says about its faces; before it is saved.
  void finish();
  // One image object per distinct content in this document.
  HPDF_Image image(const std::string& bytes);
  // Throws PdfError when libharu reported an error since the last check.
  void check(const char* what);

 private:
  HPDF_Doc doc_ = nullptr;
  // Where a character of UTF-8 text is taken from: Helvetica (WinAnsi), the letters' face,
  // the symbols' face, or none (a drawn mark).
  enum class Face { Standard, Letters, Symbols, Mark };
  struct Run {
    Face face;
    std::string text;  // as the face's font takes it
    int marks = 0;     // Mark: how many
  };
  std::vector<Run> runs(const std::string& utf8);
  double runWidth(const Run& run, const TextStyle& style);
  HPDF_Font font(const TextStyle& style, Face face);
  std::map<int, HPDF_Font> fonts_;
  const UnicodeFont* unicodeFont_ = nullptr;
  const SymbolFont* symbolFont_ = nullptr;
  bool utfEnabled_ = false;
  bool symbolsFailed_ = false;
  // The symbols' font's map of codes to characters, written when the document is finished.
  HPDF_Dict symbolMap_ = nullptr;
  std::map<char16_t, char32_t> symbolsUsed_;
  bool finished_ = false;
  std::map<std::string, HPDF_Image> images_;
  // The picture decoded by Qt, with 8 bits per sample.
  HPDF_Image decodedImage(const std::string& bytes);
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
  // WinAnsi bytes (with unicode: UTF-8 text) with the baseline at y (top-down).
  void text(double x, double baseline, const std::string& text, const TextStyle& style,
            bool unicode = false);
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
