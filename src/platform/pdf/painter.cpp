/*
 * Measures and draws text, shapes and pictures with libharu. The context owns the document and
 * caches its fonts and images; the painter writes to one page and turns top-down positions into
 * PDF's bottom-up ones. Unicode text is cut into runs by face, and measuring and drawing use the
 * same runs, so widths match the print. The callback records libharu's errors and check() raises
 * them as PdfError, so it belongs after a series of calls. finish() must follow the last text,
 * since it writes the symbol codes that runs() collected.
 */
#include "platform/pdf/painter.h"

#include <hpdf_doc.h>
#include <hpdf_objects.h>

#include <QCryptographicHash>
#include <QImage>
#include <cmath>
#include <cstring>

#include "platform/pdf/win_ansi.h"

namespace korvanto::pdf {

std::string contentKey(const std::string& bytes) {
  const QByteArray hash =
      QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                               QCryptographicHash::Sha256);
  return hash.toHex().toStdString();
}

// libharu keeps this object's address for onError(), so the context must not move. Either face may
// be absent; its pointer is then null.
LayoutContext::LayoutContext() {
  doc_ = HPDF_New(&LayoutContext::onError, this);
  if (!doc_) throw PdfError("PDF-Dokument konnte nicht angelegt werden.");
  HPDF_SetCompressionMode(doc_, HPDF_COMP_ALL);
  unicodeFont_ = UnicodeFont::installed();
  symbolFont_ = SymbolFont::installed();
}

LayoutContext::~LayoutContext() {
  if (doc_) HPDF_Free(doc_);
}

// Called from inside libharu, so it records instead of throwing through C code. The first error
// stays, as later ones tend to follow from it.
void LayoutContext::onError(HPDF_STATUS error, HPDF_STATUS detail, void* data) {
  auto* self = static_cast<LayoutContext*>(data);
  if (self->error_ == 0) {
    self->error_ = error;
    self->detail_ = detail;
  }
}

// Clears the record before throwing, so the context is usable afterwards; libharu refuses further
// work until it is reset. Error 0x1015 with detail 2 ends the message in "(PDF-Fehler 0x1015/2)".
void LayoutContext::check(const char* what) {
  if (error_ == 0) return;
  char code[32];
  std::snprintf(code, sizeof code, "0x%04X/%u", static_cast<unsigned>(error_),
                static_cast<unsigned>(detail_));
  error_ = detail_ = 0;
  HPDF_ResetError(doc_);
  throw PdfError(std::string(what) + " (PDF-Fehler " + code + ")");
}

namespace {

// The width of the mark drawn for a character no face has, per 1000 of the font size.
constexpr double kMarkWidth = 600;

// The character at byte i of valid UTF-8 text; i moves past it.
char32_t nextCharacter(const std::string& s, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  // The lead byte gives the number of bytes that follow, the mask its payload. For E2 82 AC (the
  // euro sign) two follow, and cp goes from 2 to 0x82 to 0x20AC. A sequence cut short ends with
  // the string.
  const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 0; k < extra && i + 1 < s.size(); ++k)
    cp = (cp << 6) | (static_cast<unsigned char>(s[++i]) & 0x3F);
  ++i;
  return cp;
}

// Reverses nextCharacter(): 0x20AC becomes 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C, that is E2 82 AC.
void appendCharacter(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
    return;
  }
  if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
  } else {
    if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    }
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
  }
  out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
}

}  // namespace

bool LayoutContext::hasGlyph(char32_t cp) const {
  return (unicodeFont_ && unicodeFont_->hasGlyph(cp)) || (symbolFont_ && symbolFont_->hasGlyph(cp));
}

// Loads a font on first use and caches it without regard to size or colour. A failed load throws,
// except for the symbols' face, where it gives null.
HPDF_Font LayoutContext::font(const TextStyle& style, Face face) {
  // Bit 0 is bold, bit 1 italic. Keys 0 to 3 are Helvetica, 4 to 7 the letters, 8 the symbols;
  // bold italic letters give 3 | 4 = 7.
  const int styleKey = (style.bold ? 1 : 0) | (style.italic ? 2 : 0);
  // The symbols' face has one style.
  const int key = face == Face::Symbols ? 8 : styleKey | (face == Face::Letters ? 4 : 0);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  if (face == Face::Symbols && symbolsFailed_) return nullptr;
  if (face == Face::Letters || face == Face::Symbols) {
    // Embedded only in documents that need it: libharu writes the glyphs used.
    if (!utfEnabled_) {
      HPDF_UseUTFEncodings(doc_);
      utfEnabled_ = true;
    }
    if (face == Face::Letters) {
      const char* name = HPDF_LoadTTFontFromFile(
          doc_, unicodeFont_->file(style.bold, style.italic).c_str(), HPDF_TRUE);
      check("Schrift konnte nicht geladen werden");
      HPDF_Font f = HPDF_GetFont(doc_, name, "UTF-8");
      check("Schrift konnte nicht geladen werden");
      fonts_[key] = f;
      return f;
    }
    // The symbols' face is a convenience: when its copy cannot be used, its characters
    // print as the mark instead of failing the document.
    const std::string file = symbolFont_->preparedFile();
    const char* name =
        file.empty() ? nullptr : HPDF_LoadTTFontFromFile(doc_, file.c_str(), HPDF_TRUE);
    HPDF_Font f = name ? HPDF_GetFont(doc_, name, "UTF-8") : nullptr;
    if (!f) {
      // Without this the next check() would throw for a face the text can do without.
      error_ = detail_ = 0;
      HPDF_ResetError(doc_);
      symbolsFailed_ = true;
      return nullptr;
    }
    // Readers learn from this map which character each code of the copy stands for;
    // libharu's own knows only the codes.
    symbolMap_ = HPDF_DictStream_New(doc_->mmgr, doc_->xref);
    // Attached empty: the codes in use are known only after the last text, when finish() fills it.
    if (symbolMap_) {
      symbolMap_->filter = HPDF_STREAM_FILTER_FLATE_DECODE;
      HPDF_Dict_Add(f, "ToUnicode", symbolMap_);
    }
    check("Schrift konnte nicht geladen werden");
    fonts_[key] = f;
    return f;
  }
  static const char* const names[] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique",
                                      "Helvetica-BoldOblique"};
  HPDF_Font f = HPDF_GetFont(doc_, names[styleKey], "WinAnsiEncoding");
  check("Schrift konnte nicht geladen werden");
  fonts_[key] = f;
  return f;
}

// Neighbours with the same face share a run: two known letters and one unknown character give a
// run of text and a run with one mark. textWidth() also comes through here, so symbolsUsed_ may
// hold characters that are measured but not drawn.
std::vector<LayoutContext::Run> LayoutContext::runs(const std::string& utf8) {
  std::vector<Run> out;
  const auto add = [&](Face face, const auto& append) {
    if (out.empty() || out.back().face != face) out.push_back({face, {}, 0});
    append(out.back());
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t start = i;
    const char32_t cp = nextCharacter(utf8, i);
    const std::string_view character(utf8.data() + start, i - start);
    // Helvetica serves only when no letters' face is installed; with one, a character it lacks
    // goes on to the symbols or the mark.
    if (unicodeFont_ && unicodeFont_->hasGlyph(cp)) {
      add(Face::Letters, [&](Run& r) { r.text += character; });
    } else if (!unicodeFont_ && fitsWinAnsi(character)) {
      add(Face::Standard, [&](Run& r) { r.text += toWinAnsi(character); });
    } else if (symbolFont_ && symbolFont_->hasGlyph(cp) && font({}, Face::Symbols)) {
      // The font() call in the condition has loaded the face, so a symbols run has a font. The run
      // carries the code as UTF-8, the encoding that font was opened with, and the pair is kept so
      // finish() can map the code back.
      const char16_t code = symbolFont_->codeOf(cp);
      symbolsUsed_[code] = cp;
      add(Face::Symbols, [&](Run& r) { appendCharacter(r.text, code); });
    } else {
      add(Face::Mark, [](Run& r) { ++r.marks; });
    }
  }
  return out;
}

// Widths are per 1000 of the size: three marks at size 10 take 3 * 600 * 10 / 1000 = 18 points.
double LayoutContext::runWidth(const Run& run, const TextStyle& style) {
  if (run.face == Face::Mark) return run.marks * kMarkWidth * style.size / 1000.0;
  HPDF_Font f = font(style, run.face);
  if (!f) return 0;
  const HPDF_TextWidth tw =
      HPDF_Font_TextWidth(f, reinterpret_cast<const HPDF_BYTE*>(run.text.data()),
                          static_cast<HPDF_UINT>(run.text.size()));
  return tw.width * style.size / 1000.0;
}

double LayoutContext::textWidth(const std::string& text, const TextStyle& style, bool unicode) {
  if (text.empty()) return 0;
  if (!unicode) return runWidth({Face::Standard, text, 0}, style);
  double width = 0;
  for (const Run& run : runs(text)) width += runWidth(run, style);
  return width;
}

// Does nothing when no symbols were loaded. finished_ stops a second call from appending another
// map to the same stream.
void LayoutContext::finish() {
  if (finished_ || !symbolMap_) return;
  finished_ = true;
  std::string map =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  const auto hex = [](unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
    return std::string(buf);
  };
  std::vector<std::pair<char16_t, char32_t>> used(symbolsUsed_.begin(), symbolsUsed_.end());
  // A bfchar block may hold 100 pairs at most: 250 symbols give blocks of 100, 100 and 50.
  for (std::size_t at = 0; at < used.size(); at += 100) {
    const std::size_t n = std::min<std::size_t>(100, used.size() - at);
    map += std::to_string(n) + " beginbfchar\n";
    for (std::size_t k = at; k < at + n; ++k) {
      const char32_t cp = used[k].second;
      // Above 0xFFFF a surrogate pair is needed: 0x1F600 less 0x10000 is 0xF600, whose bits split
      // into 0x3D and 0x200, giving D83DDE00.
      std::string utf16 = cp > 0xFFFF ? hex(0xD800 + ((cp - 0x10000) >> 10)) +
                                            hex(0xDC00 + ((cp - 0x10000) & 0x3FF))
                                      : hex(cp);
      map += "<" + hex(used[k].first) + "> <" + utf16 + ">\n";
    }
    map += "endbfchar\n";
  }
  map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  HPDF_Stream_WriteStr(symbolMap_->stream, map.c_str());
  check("Schrift konnte nicht geladen werden");
}

namespace {

bool startsWith(const std::string& bytes, std::string_view magic) {
  return bytes.size() >= magic.size() && std::string_view(bytes).substr(0, magic.size()) == magic;
}

}  // namespace

// Repeated pictures are embedded once. An unreadable one throws before the cache is written, so it
// leaves no entry.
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
    // A refused JPEG leaves libharu in its error state, in which it would not take the decoded
    // samples.
    HPDF_ResetError(doc_);
    img = decodedImage(bytes);
  }
  images_[key] = img;
  return img;
}

// Grey pictures go in with one channel, others with three; transparency becomes a separate grey
// image of the same size.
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
    // QImage aligns rows to four bytes: three RGB pixels fill 9 bytes but occupy 12, and PDF wants
    // the 9.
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
  // Viewers apply the mask to the colours themselves; premultiplied ones would be darkened twice.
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

// Runs are set left to right, each advancing by runWidth(), the same measure textWidth() adds up.
// The fill colour set once holds for all runs, because a mark changes only stroke settings.
void Painter::text(double x, double baseline, const std::string& text, const TextStyle& style,
                   bool unicode) {
  if (text.empty()) return;
  const Color& c = style.color;
  HPDF_Page_SetRGBFill(page_, static_cast<HPDF_REAL>(c.r), static_cast<HPDF_REAL>(c.g),
                       static_cast<HPDF_REAL>(c.b));
  using Face = LayoutContext::Face;
  const std::vector<LayoutContext::Run> runs =
      unicode ? ctx_.runs(text) : std::vector<LayoutContext::Run>{{Face::Standard, text, 0}};
  double at = x;
  for (const LayoutContext::Run& run : runs) {
    const double width = ctx_.runWidth(run, style);
    HPDF_Font font = run.face == Face::Mark ? nullptr : ctx_.font(style, run.face);
    if (font) {
      HPDF_Page_BeginText(page_);
      HPDF_Page_SetFontAndSize(page_, font, static_cast<HPDF_REAL>(style.size));
      HPDF_Page_TextOut(page_, static_cast<HPDF_REAL>(at), static_cast<HPDF_REAL>(py(baseline)),
                        run.text.c_str());
      HPDF_Page_EndText(page_);
      at += width;
      continue;
    }
    // No face has the character: an empty square in its place, never a wrong letter.
    const double side = style.size * 0.5;
    for (int i = 0; i < run.marks; ++i) {
      const double left = at + (kMarkWidth * style.size / 1000.0 - side) / 2;
      rect(left, baseline - side, side, side, 0, std::nullopt, c, std::max(0.5, style.size / 14.0));
      at += kMarkWidth * style.size / 1000.0;
    }
  }
  if (style.strike) {
    // The strike line covers all runs, marks included, at 0.3 of the size above the baseline: 3.6
    // points at size 12.
    const double w = ctx_.textWidth(text, style, unicode);
    const double y = baseline - style.size * 0.3;
    line(x, y, x + w, y, c, std::max(0.5, style.size / 14.0));
  }
}

// Only lays the path; the caller fills or strokes it. The radius is held to half the shorter side,
// so the arcs cannot overlap: a 100 by 20 box asked for 30 gets 10. A radius of 0 gives a plain
// rectangle.
void Painter::roundedPath(double x, double y, double w, double h, double r) {
  r = std::min({r, w / 2, h / 2});
  const auto X = [](double v) { return static_cast<HPDF_REAL>(v); };
  const double top = py(y), bottom = py(y + h);
  if (r <= 0) {
    HPDF_Page_Rectangle(page_, X(x), X(bottom), X(w), X(h));
    return;
  }
  // For r = 10 the control points lie 5.523 from the arc's ends, towards the corner.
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
    // Painting uses up the path, so fill and border each lay their own; the border comes second to
    // cover the fill's edge.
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

// PDF places a picture by its lower left corner: on a page 800 high, y = 100 and h = 50 give 650.
void Painter::image(HPDF_Image image, double x, double y, double w, double h) {
  HPDF_Page_DrawImage(page_, image, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(py(y + h)),
                      static_cast<HPDF_REAL>(w), static_cast<HPDF_REAL>(h));
}

// Bounds the effect of clip(), rotateAbout() and setOpacity(): these last until the matching
// restore(), so the calls must pair up.
void Painter::save() {
  HPDF_Page_GSave(page_);
}
void Painter::restore() {
  HPDF_Page_GRestore(page_);
}

void Painter::clip(double x, double y, double w, double h) {
  HPDF_Page_Rectangle(page_, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(py(y + h)),
                      static_cast<HPDF_REAL>(w), static_cast<HPDF_REAL>(h));
  // The clip takes effect when the path ends, and EndPath ends it unpainted. It can narrow the
  // area already in force but not widen it.
  HPDF_Page_Clip(page_);
  HPDF_Page_EndPath(page_);
}

// Turns about the page origin, then shifts the centre back to its place. A quarter turn about px =
// 100, pyv = 200 has the shift 300, 100, and the centre lands on itself. Positive angles run
// counter-clockwise.
void Painter::rotateAbout(double cx, double cy, double radians) {
  const double c = std::cos(radians), s = std::sin(radians);
  const double px = cx, pyv = py(cy);
  HPDF_Page_Concat(page_, static_cast<HPDF_REAL>(c), static_cast<HPDF_REAL>(s),
                   static_cast<HPDF_REAL>(-s), static_cast<HPDF_REAL>(c),
                   static_cast<HPDF_REAL>(px - c * px + s * pyv),
                   static_cast<HPDF_REAL>(pyv - s * px - c * pyv));
}

// Adds a graphics state object to the document on each call; it applies to fills, text and strokes
// drawn afterwards.
void Painter::setOpacity(double opacity) {
  HPDF_ExtGState gs = HPDF_CreateExtGState(ctx_.doc());
  HPDF_ExtGState_SetAlphaFill(gs, static_cast<HPDF_REAL>(opacity));
  HPDF_ExtGState_SetAlphaStroke(gs, static_cast<HPDF_REAL>(opacity));
  HPDF_Page_SetExtGState(page_, gs);
}

}  // namespace korvanto::pdf
