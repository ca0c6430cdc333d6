#pragma once
#include <optional>
#include <string>

namespace korvanto {

// Trims the text and gives nothing when that leaves nothing. Optional note fields go
// through this before they are stored; the lines typed inside stay ("\r\n" and a lone
// "\r" become "\n").
std::optional<std::string> checkIfEmpty(const std::optional<std::string>& text);

}  // namespace korvanto
