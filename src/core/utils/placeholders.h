#pragma once
#include <string>
#include <utility>
#include <vector>

namespace korvanto {

using Placeholders = std::vector<std::pair<std::string, std::string>>;

// Every occurrence of each placeholder replaced in one pass; a filled-in value is
// never searched again, so a customer's text cannot pull in other values.
std::string fillPlaceholders(const std::string& text, const Placeholders& values);

}  // namespace korvanto
