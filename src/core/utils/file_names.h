#pragma once
#include <string>
#include <string_view>

namespace korvanto {

// A file name built from user text that cannot leave its folder: path separators
// and control characters become "_", leading dots are dropped, "" becomes "_".
// Ordinary names come back unchanged.
std::string safeFileName(std::string_view name);

class DateTime;
// The time in file names of exports and requests, "2026-12-16_14-21-12": sorts by
// time and holds no ":" (which some file systems refuse).
std::string fileTimeStamp(const DateTime& time);

}  // namespace korvanto
