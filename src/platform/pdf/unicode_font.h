#pragma once
// The TrueType faces documents embed for characters beyond WinAnsi: Liberation Sans for
// letters, which has Helvetica's metrics, so a text set in it takes the same room; and
// Symbola for pictographs and symbols the letters' face lacks ("😀", "✔").
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvanto::pdf {

class UnicodeFont {
 public:
  // The file of a style; a missing italic uses the upright file.
  const std::string& file(bool bold, bool italic) const;
  // Whether the regular face has a glyph for the character.
  bool hasGlyph(char32_t cp) const;

  // Reads the face from a folder; nothing when its regular file is missing or unreadable.
  static std::optional<UnicodeFont> load(const std::string& folder);
  // The installed face: the folder of the setting "DOCUMENT_FONT_DIR" when given, else
  // the usual system folders. nullptr when none is found (documents then keep the
  // standard font and print other letters in their plain form). Read once per folder.
  static const UnicodeFont* installed();

 private:
  std::string files_[4];
  std::vector<std::pair<char32_t, char32_t>> ranges_;  // sorted, inclusive
};

// The face of pictographs and symbols, in one style. The PDF library reaches only
// characters of the Basic Multilingual Plane, so the face is handed to it as a prepared
// copy whose character map gives each character beyond that plane a private-use code
// (the document then tells readers which character each code stands for).
class SymbolFont {
 public:
  bool hasGlyph(char32_t cp) const;
  // The character's code in the prepared copy: its own in the Basic Multilingual Plane,
  // a private-use one beyond it; 0 when the face lacks it.
  char16_t codeOf(char32_t cp) const;
  // The prepared copy, written on first use (again when it was removed); "" when it could
  // not be written.
  std::string preparedFile() const;

  // Reads the face's file; nothing when it is missing or unreadable.
  static std::unique_ptr<SymbolFont> load(const std::string& path);
  // The installed face: in the folder of the setting "DOCUMENT_FONT_DIR" when given,
  // else in the usual system folders. nullptr when none is found (characters only it has
  // then print as a substitute mark). Read once per file.
  static const SymbolFont* installed();

 private:
  std::string path_;
  std::vector<std::pair<char32_t, char16_t>> codes_;  // sorted by character
  std::map<char16_t, unsigned> glyphs_;               // code in the copy -> glyph
  mutable std::mutex mutex_;
  mutable std::optional<std::string> prepared_;
};

}  // namespace korvanto::pdf
