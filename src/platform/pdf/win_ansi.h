#pragma once
// Text for the standard PDF fonts: one byte per character in the Windows
// ("WinAnsi") encoding.
#include <functional>
#include <string>
#include <string_view>

namespace korvanto::pdf {

// UTF-8 text as WinAnsi bytes. Windows-1252 characters keep their code ("€" is
// 0x80, "–" 0x96, "„" 0x84); any other character becomes its closest unaccented
// form ("ş" -> "s", "ł" -> "l"), else "?". Line breaks and other control
// characters become blanks, invisible format characters vanish; invalid UTF-8
// becomes "?". Never fails.
std::string toWinAnsi(std::string_view utf8);

// Every character of the text has its own byte in WinAnsi (controls and invisible
// characters aside), so the standard fonts print it as typed.
bool fitsWinAnsi(std::string_view utf8);

// Printed for a character no face has: "□".
inline constexpr char32_t kSubstituteMark = U'\u25A1';

// UTF-8 text for the embedded faces: characters in WinAnsi or with a glyph in a face stay,
// any other becomes its plain form as in toWinAnsi, or the substitute mark where that has
// none; controls as there.
std::string toFontText(std::string_view utf8, const std::function<bool(char32_t)>& hasGlyph);

}  // namespace korvanto::pdf
