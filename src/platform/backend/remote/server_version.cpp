#include "platform/backend/remote/server_version.h"

#include <array>
#include <cstdio>

#include "platform/backend/backend.h"

namespace korvanto::backend {

namespace {
// major, minor, patch of "a.b.c..."; nothing for a text that is no version
bool versionParts(const std::string& text, std::array<int, 3>& out) {
  int consumed = 0;
  if (std::sscanf(text.c_str(), "%d.%d.%d%n", &out[0], &out[1], &out[2], &consumed) != 3)
    return false;
  return consumed > 0 && (text.size() == static_cast<std::size_t>(consumed) ||
                          text[static_cast<std::size_t>(consumed)] == '-' ||
                          text[static_cast<std::size_t>(consumed)] == '+');
}
}  // namespace

bool serverVersionSupported(const std::string& version) {
  std::array<int, 3> have{}, need{};
  versionParts(kMinimumServerVersion, need);
  return versionParts(version, have) && have >= need;
}

void checkServerVersion(const std::string& version) {
  if (serverVersionSupported(version)) return;
  throw BackendException(
      0, "server_version_unsupported",
      "Der Server hat die Version " + (version.empty() ? std::string("(unbekannt)") : version) +
          "; Korvanto braucht mindestens Appwrite " + kMinimumServerVersion +
          " (Zähler und Transaktionen der Datenbank). Bitte den Server aktualisieren.");
}

}  // namespace korvanto::backend
