#pragma once
// What changed in each version of the program, oldest first. The last record is the
// program's own version.
#include <optional>
#include <string>
#include <vector>

#include "features/home/dialogs/note_symbols.h"

namespace korvanto {

struct VersionInfo {
  std::string title;
  std::string text;
  NoteIcon icon;
  bool highlighted = false;
};

struct Version {
  std::string version;
  std::vector<VersionInfo> entries;
  std::optional<std::string> warning;
};

// Built on first use, never changed.
const std::vector<Version>& versionInfos();

// The position of the record with that version text, or -1.
int versionIndex(const std::string& version);

}  // namespace korvanto
