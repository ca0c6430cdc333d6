#pragma once
#include <optional>
#include <string>

namespace korvanto {

// The failure sentence of an editor: "beim Speichern des Auftrags ist ein Fehler aufgetreten (x)".
// With messageOverride the message is complete already and stands alone.
std::string generateErrorMessage(const std::string& subject,
                                 const std::optional<std::string>& message = std::nullopt,
                                 std::optional<bool> messageOverride = std::nullopt,
                                 const std::string& prefix = "des");

// Fault names in words: des Fehlers: "A" / der Fehler: "A", "B".
template <class Range>
std::string errorListToString(const Range& faults) {
  std::size_t count = 0;
  for (const auto& f : faults) {
    (void)f;
    ++count;
  }
  std::string out = count < 2 ? "des Fehlers: \"" : "der Fehler: \"";
  bool first = true;
  for (const auto& f : faults) {
    if (!first) out += ", \"";
    out += f.name;
    out += '"';
    first = false;
  }
  return out;
}

}  // namespace korvanto
