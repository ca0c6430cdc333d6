#pragma once
#include <optional>
#include <string>

namespace korvanto {

// Trims the text, removes every line break, and gives nothing when that leaves
// nothing. Optional note fields go through this before they are stored.
std::optional<std::string> checkIfEmpty(const std::optional<std::string>& text);

}  // namespace korvanto
