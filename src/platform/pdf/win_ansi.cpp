/*
 * Turns UTF-8 text into what the document's fonts can print, either as Windows-1252 bytes or as
 * UTF-8 reduced to characters with a glyph. The public functions share one decoder,
 * forEachPrinted, so the check and the conversions agree on what is dropped, blanked or replaced.
 * A character that cannot be kept goes to appendFallback, which tries its decomposition, then a
 * fixed table, then a question mark. toFontText turns that result back into UTF-8.
 */
#include "platform/pdf/win_ansi.h"

#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <unordered_map>

namespace korvanto::pdf {
namespace {

// Code points of the bytes 0x80..0x9F in Windows-1252 (0 = unassigned).
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Letters and signs that have no decomposition but an obvious plain form.
const std::unordered_map<char32_t, const char*>& extraForms() {
  // Consulted only after decomposition has failed. The forms are plain ASCII, so they are valid
  // both as Windows-1252 and as UTF-8.
  static const std::unordered_map<char32_t, const char*> forms = {
      {0x0141, "L"}, {0x0142, "l"}, {0x0110, "D"}, {0x0111, "d"}, {0x0131, "i"},  {0x0126, "H"},
      {0x0127, "h"}, {0x0166, "T"}, {0x0167, "t"}, {0x0138, "k"}, {0x014A, "N"},  {0x014B, "n"},
      {0x0182, "b"}, {0x0180, "b"}, {0x01B6, "z"}, {0x2010, "-"}, {0x2011, "-"},  {0x2012, "-"},
      {0x2015, "-"}, {0x2212, "-"}, {0x201B, "'"}, {0x2032, "'"}, {0x201F, "\""}, {0x2033, "\""},
      {0x2044, "/"}, {0x2024, "."}, {0x2027, "."}, {0x2043, "-"}, {0x2190, "<-"}, {0x2192, "->"},
  };
  return forms;
}

// Byte for a code point the encoding holds directly, else 0.
unsigned char directByte(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<unsigned char>(cp);
  if (cp >= 0xA0 && cp <= 0xFF) return static_cast<unsigned char>(cp);
  // The position gives the byte: 0x20AC stands first and becomes 0x80, 0x2122 at index 25 becomes
  // 0x99.
  for (std::size_t i = 0; i < kCp1252High.size(); ++i)
    if (kCp1252High[i] != 0 && kCp1252High[i] == cp) return static_cast<unsigned char>(0x80 + i);
  return 0;
}

void appendFallback(std::string& out, char32_t cp) {
  // Compatibility decomposition without the marks: "ş" -> "s", "ﬁ" -> "fi".
  const QString decomposed = QString::fromUcs4(&cp, 1).normalized(QString::NormalizationForm_KD);
  std::string plain;
  bool usable = !decomposed.isEmpty();
  for (const char32_t part : decomposed.toUcs4()) {
    const QChar::Category cat = QChar::category(part);
    if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
        cat == QChar::Mark_Enclosing)
      continue;
    // A character that decomposes to itself has gained nothing, so it moves on to the table.
    const unsigned char b = part == cp ? 0 : directByte(part);
    if (b == 0) {
      // One part without a byte rejects the whole decomposition, so a character is never printed
      // in fragments.
      usable = false;
      break;
    }
    plain.push_back(static_cast<char>(b));
  }
  // A combining mark on its own leaves nothing after the marks are dropped and so ends as a
  // question mark.
  if (usable && !plain.empty()) {
    out += plain;
    return;
  }
  if (auto it = extraForms().find(cp); it != extraForms().end()) {
    out += it->second;
    return;
  }
  out.push_back('?');
}

// Walks the text's characters as they print: invalid UTF-8 gives "?", line breaks and
// other controls a blank, carriage returns and invisible format characters nothing.
template <typename Emit>
void forEachPrinted(std::string_view utf8, Emit&& emit) {
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    char32_t cp = 0;
    int extra = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      // A stray continuation byte or an impossible lead byte costs one question mark, and decoding
      // resumes at the next byte.
      emit(U'?');
      ++i;
      continue;
    }
    // The last continuation byte must lie inside the text. For E2 82 AC the loop builds 0x02, 0x82
    // and then 0x20AC.
    bool valid = i + extra < n;
    for (int k = 1; valid && k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80)
        valid = false;
      else
        cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (!valid) {
      emit(U'?');
      // Only the lead byte is skipped, so a good character behind a broken sequence survives: E2
      // 41 gives "?" and "A".
      ++i;
      continue;
    }
    i += extra + 1;
    // Dropping the carriage return makes a CR LF pair print as one blank.
    if (cp == '\r' || cp == 0) continue;
    if (cp < 0x20 || cp == 0x7F) {
      emit(U' ');
      continue;
    }
    if (cp >= 0x80 && cp < 0xA0) {  // C1 controls
      emit(U'?');
      continue;
    }
    // The soft hyphen U+00AD is a format character too, but it has a byte of its own and is
    // therefore kept.
    if (directByte(cp) == 0 && QChar::category(cp) == QChar::Other_Format)
      continue;  // zero-width marks, BOM
    emit(cp);
  }
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Reverses directByte. Unassigned bytes would give 0, but the fallback text passed in never
// contains them.
char32_t codePointOfByte(unsigned char b) {
  if (b >= 0x80 && b < 0xA0) return kCp1252High[b - 0x80];
  return b;
}

}  // namespace

std::string toWinAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  forEachPrinted(utf8, [&](char32_t cp) {
    if (const unsigned char b = directByte(cp))
      out.push_back(static_cast<char>(b));
    else
      appendFallback(out, cp);
  });
  return out;
}

bool fitsWinAnsi(std::string_view utf8) {
  bool fits = true;
  // Dropped characters do not count against the text, and invalid bytes arrive as "?", which fits.
  // An empty text fits too.
  forEachPrinted(utf8, [&](char32_t cp) { fits = fits && directByte(cp) != 0; });
  return fits;
}

std::string toFontText(std::string_view utf8, const std::function<bool(char32_t)>& hasGlyph) {
  std::string out;
  out.reserve(utf8.size());
  forEachPrinted(utf8, [&](char32_t cp) {
    // Characters with a direct byte are kept without asking hasGlyph, which thus decides only
    // about the others.
    if (directByte(cp) != 0 || hasGlyph(cp)) {
      appendUtf8(out, cp);
      return;
    }
    std::string plain;
    appendFallback(plain, cp);
    // Nothing like it in any face: the substitute mark rather than a question mark that
    // reads as typed.
    if (plain == "?") {
      appendUtf8(out, kSubstituteMark);
      return;
    }
    // The fallback is in Windows-1252, so bytes above ASCII must be encoded again: "Ǿ" falls back
    // to byte D8, which becomes C3 98.
    for (const char b : plain) appendUtf8(out, codePointOfByte(static_cast<unsigned char>(b)));
  });
  return out;
}

}  // namespace korvanto::pdf
