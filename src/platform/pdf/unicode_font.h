#pragma once
// The TrueType face documents embed for letters beyond WinAnsi: Liberation Sans, which
// has Helvetica's metrics, so a text set in it takes the same room.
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

}  // namespace korvanto::pdf
