#include "platform/pdf/painter.h"

#include <QCryptographicHash>
#include <QImage>
#include <cmath>
#include <cstring>

namespace korvanto::pdf {

std::string contentKey(const std::string& bytes) {
  const QByteArray hash =
      QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                               QCryptographicHash::Sha256);
  return hash.toHex().toStdString();
}

LayoutContext::LayoutContext() {
  doc_ = HPDF_New(&LayoutContext::onError, this);
  if (!doc_) throw PdfError("PDF-Dokument konnte nicht angelegt werden.");
  HPDF_SetCompressionMode(doc_, HPDF_COMP_ALL);
  unicodeFont_ = UnicodeFont::installed();
}

LayoutContext::~LayoutContext() {
  if (doc_) HPDF_Free(doc_);
}

void LayoutContext::onError(HPDF_STATUS error, HPDF_STATUS detail, void* data) {
  auto* self = static_cast<LayoutContext*>(data);
  if (self->error_ == 0) {
    self->error_ = error;
    self->detail_ = detail;
  }
}

void LayoutContext::check(const char* what) {
  if (error_ == 0) return;
  char code[32];
  std::snprintf(code, sizeof code, "0x%04X/%u", static_cast<unsigned>(error_),
                static_cast<unsigned>(detail_));
  error_ = detail_ = 0;
  HPDF_ResetError(doc_);
  throw PdfError(std::string(what) + " (PDF-Fehler " + code + ")");
}

HPDF_Font LayoutContext::font(const TextStyle& style, bool unicode) {
  const int key = (style.bold ? 1 : 0) | (style.italic ? 2 : 0) | (unicode ? 4 : 0);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  if (unicode && unicodeFont_) {
    // Embedded only in documents that need it: libharu writes the glyphs used.
    if (!utfEnabled_) {
      HPDF_UseUTFEncodings(doc_);
      utfEnabled_ = true;
    }
    const char* name = HPDF_LoadTTFontFromFile(
        doc_, unicodeFont_->file(style.bold, style.italic).c_str(), HPDF_TRUE);
    check("Schrift konnte nicht geladen werden");
    HPDF_Font f = HPDF_GetFont(doc_, name, "UTF-8");
    check("Schrift konnte nicht geladen werden");
    fonts_[key] = f;
    return f;
  }
  static const char* const names[] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique",
                                      "Helvetica-BoldOblique"};
  HPDF_Font f = HPDF_GetFont(doc_, names[key], "WinAnsiEncoding");
  check("Schrift konnte nicht geladen werden");
  fonts_[key] = f;
  return f;
}

double LayoutContext::textWidth(const std::string& text, const TextStyle& style, bool unicode) {
  if (text.empty()) return 0;
  const HPDF_TextWidth tw =
      HPDF_Font_TextWidth(font(style, unicode), reinterpret_cast<const HPDF_BYTE*>(text.data()),
                          static_cast<HPDF_UINT>(text.size()));
  return tw.width * style.size / 1000.0;
}

namespace {

bool startsWith(const std::string& bytes, std::string_view magic) {
  return bytes.size() >= magic.size() && std::string_view(bytes).substr(0, magic.size()) == magic;
}

}  // namespace

HPDF_Image LayoutContext::image(const std::string& bytes) {
  const std::string key = contentKey(bytes);
  if (auto it = images_.find(key); it != images_.end()) return it->second;
  HPDF_Image img = nullptr;
  // A JPEG goes in as it is; libharu only copies its data.
  if (startsWith(bytes, "\xFF\xD8"))
    img = HPDF_LoadJpegImageFromMem(doc_, reinterpret_cast<const HPDF_BYTE*>(bytes.data()),
                                    static_cast<HPDF_UINT>(bytes.size()));
  if (!img) {
    // Everything else (PNG in every form, GIF, WebP, a JPEG libharu refuses) is read by
    // Qt, whose readers refuse a damaged file cleanly, and handed over as 8-bit samples.
    error_ = detail_ = 0;
    HPDF_ResetError(doc_);
    img = decodedImage(bytes);
  }
  images_[key] = img;
  return img;
}

HPDF_Image LayoutContext::decodedImage(const std::string& bytes) {
  QImage decoded;
  if (!decoded.loadFromData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))) ||
      decoded.isNull())
    throw PdfError("Bild konnte nicht gelesen werden.");
  const auto width = static_cast<HPDF_UINT>(decoded.width());
  const auto height = static_cast<HPDF_UINT>(decoded.height());
  const std::size_t pixels = std::size_t{width} * height;
  // Stored with Flate like every stream of the document (HPDF_COMP_ALL), masks included.
  const auto load = [&](const std::string& samples, HPDF_ColorSpace space) {
    HPDF_Image img = HPDF_LoadRawImageFromMem(
        doc_, reinterpret_cast<const HPDF_BYTE*>(samples.data()), width, height, space, 8);
    check("Bild konnte nicht in das PDF übernommen werden");
    if (!img) throw PdfError("Bild konnte nicht in das PDF übernommen werden.");
    return img;
  };
  // Rows without the padding QImage keeps at their ends.
  const auto packed = [&](const QImage& samples, std::size_t channels) {
    const std::size_t row = width * channels;
    std::string out(row * height, '\0');
    for (HPDF_UINT y = 0; y < height; ++y)
      std::memcpy(out.data() + y * row, samples.constScanLine(static_cast<int>(y)), row);
    return out;
  };
  const QImage::Format format = decoded.format();
  if (format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16)
    return load(packed(decoded.convertToFormat(QImage::Format_Grayscale8), 1), HPDF_CS_DEVICE_GRAY);
  if (!decoded.hasAlphaChannel())
    return load(packed(decoded.convertToFormat(QImage::Format_RGB888), 3), HPDF_CS_DEVICE_RGB);
  // The colours as they are (not premultiplied), the alpha apart as the soft mask.
  const QImage rgba = decoded.convertToFormat(QImage::Format_RGBA8888);
  std::string colours(pixels * 3, '\0'), alpha(pixels, '\0');
  char* rgb = colours.data();
  char* a = alpha.data();
  bool opaque = true;
  for (int y = 0; y < rgba.height(); ++y) {
    const uchar* in = rgba.constScanLine(y);
    for (int x = 0; x < rgba.width(); ++x, in += 4, rgb += 3) {
      std::memcpy(rgb, in, 3);
      opaque = opaque && in[3] == 0xFF;
      *a++ = static_cast<char>(in[3]);
    }
  }
  HPDF_Image img = load(colours, HPDF_CS_DEVICE_RGB);
  // An alpha channel that is opaque throughout needs no mask.
  if (opaque) return img;
  HPDF_Image_AddSMask(img, load(alpha, HPDF_CS_DEVICE_GRAY));
  check("Bild konnte nicht in das PDF übernommen werden");
  return img;
}

void Painter::text(double x, double baseline, const std::string& text, const TextStyle& style,
                   bool unicode) {
  if (text.empty()) return;
  const Color& c = style.color;
  HPDF_Page_SetRGBFill(page_, static_cast<HPDF_REAL>(c.r), static_cast<HPDF_REAL>(c.g),
                       static_cast<HPDF_REAL>(c.b));
  HPDF_Page_BeginText(page_);
  HPDF_Page_SetFontAndSize(page_, ctx_.font(style, unicode), static_cast<HPDF_REAL>(style.size));
  HPDF_Page_TextOut(page_, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(py(baseline)),
                    text.c_str());
  HPDF_Page_EndText(page_);
  if (style.strike) {
    const double w = ctx_.textWidth(text, style, unicode);
    const double y = baseline - style.size * 0.3;
    line(x, y, x + w, y, c, std::max(0.5, style.size / 14.0));
  }
}

void Painter::roundedPath(double x, double y, double w, double h, double r) {
  r = std::min({r, w / 2, h / 2});
  const auto X = [](double v) { return static_cast<HPDF_REAL>(v); };
  const double top = py(y), bottom = py(y + h);
  if (r <= 0) {
    HPDF_Page_Rectangle(page_, X(x), X(bottom), X(w), X(h));
    return;
  }
  const double k = 0.5523 * r;  // Bézier approximation of a quarter circle
  HPDF_Page_MoveTo(page_, X(x + r), X(bottom));
  HPDF_Page_LineTo(page_, X(x + w - r), X(bottom));
  HPDF_Page_CurveTo(page_, X(x + w - r + k), X(bottom), X(x + w), X(bottom + r - k), X(x + w),
                    X(bottom + r));
  HPDF_Page_LineTo(page_, X(x + w), X(top - r));
  HPDF_Page_CurveTo(page_, X(x + w), X(top - r + k), X(x + w - r + k), X(top), X(x + w - r),
                    X(top));
  HPDF_Page_LineTo(page_, X(x + r), X(top));
  HPDF_Page_CurveTo(page_, X(x + r - k), X(top), X(x), X(top - r + k), X(x), X(top - r));
  HPDF_Page_LineTo(page_, X(x), X(bottom + r));
  HPDF_Page_CurveTo(page_, X(x), X(bottom + r - k), X(x + r - k), X(bottom), X(x + r), X(bottom));
  HPDF_Page_ClosePath(page_);
}

void Painter::rect(double x, double y, double w, double h, double radius,
                   const std::optional<Color>& fill, const std::optional<Color>& stroke,
                   double lineWidth) {
  if (!fill && !stroke) return;
  if (fill) {
    HPDF_Page_SetRGBFill(page_, static_cast<HPDF_REAL>(fill->r), static_cast<HPDF_REAL>(fill->g),
                         static_cast<HPDF_REAL>(fill->b));
  }
  if (stroke) {
    HPDF_Page_SetRGBStroke(page_, static_cast<HPDF_REAL>(stroke->r),
                           static_cast<HPDF_REAL>(stroke->g), static_cast<HPDF_REAL>(stroke->b));
    HPDF_Page_SetLineWidth(page_, static_cast<HPDF_REAL>(lineWidth));
    // The border lies inside the box.
    const double half = lineWidth / 2;
    if (fill) {
      roundedPath(x, y, w, h, radius);
      HPDF_Page_Fill(page_);
    }
    roundedPath(x + half, y + half, std::max(0.0, w - lineWidth), std::max(0.0, h - lineWidth),
                std::max(0.0, radius - half));
    HPDF_Page_Stroke(page_);
    return;
  }
  roundedPath(x, y, w, h, radius);
  HPDF_Page_Fill(page_);
}

void Painter::fillRect(double x, double y, double w, double h, const Color& color) {
  rect(x, y, w, h, 0, color, std::nullopt, 0);
}

void Painter::line(double x1, double y1, double x2, double y2, const Color& c, double width) {
  HPDF_Page_SetRGBStroke(page_, static_cast<HPDF_REAL>(c.r), static_cast<HPDF_REAL>(c.g),
                         static_cast<HPDF_REAL>(c.b));
  HPDF_Page_SetLineWidth(page_, static_cast<HPDF_REAL>(width));
  HPDF_Page_MoveTo(page_, static_cast<HPDF_REAL>(x1), static_cast<HPDF_REAL>(py(y1)));
  HPDF_Page_LineTo(page_, static_cast<HPDF_REAL>(x2), static_cast<HPDF_REAL>(py(y2)));
  HPDF_Page_Stroke(page_);
}

void Painter::image(HPDF_Image image, double x, double y, double w, double h) {
  HPDF_Page_DrawImage(page_, image, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(py(y + h)),
                      static_cast<HPDF_REAL>(w), static_cast<HPDF_REAL>(h));
}

void Painter::save() {
  HPDF_Page_GSave(page_);
}
void Painter::restore() {
  HPDF_Page_GRestore(page_);
}

void Painter::clip(double x, double y, double w, double h) {
  HPDF_Page_Rectangle(page_, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(py(y + h)),
                      static_cast<HPDF_REAL>(w), static_cast<HPDF_REAL>(h));
  HPDF_Page_Clip(page_);
  HPDF_Page_EndPath(page_);
}

void Painter::rotateAbout(double cx, double cy, double radians) {
  const double c = std::cos(radians), s = std::sin(radians);
  const double px = cx, pyv = py(cy);
  HPDF_Page_Concat(page_, static_cast<HPDF_REAL>(c), static_cast<HPDF_REAL>(s),
                   static_cast<HPDF_REAL>(-s), static_cast<HPDF_REAL>(c),
                   static_cast<HPDF_REAL>(px - c * px + s * pyv),
                   static_cast<HPDF_REAL>(pyv - s * px - c * pyv));
}

void Painter::setOpacity(double opacity) {
  HPDF_ExtGState gs = HPDF_CreateExtGState(ctx_.doc());
  HPDF_ExtGState_SetAlphaFill(gs, static_cast<HPDF_REAL>(opacity));
  HPDF_ExtGState_SetAlphaStroke(gs, static_cast<HPDF_REAL>(opacity));
  HPDF_Page_SetExtGState(page_, gs);
}

}  // namespace korvanto::pdf
