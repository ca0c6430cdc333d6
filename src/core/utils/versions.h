#pragma once
#include <string>

namespace korvanto {

// 1 when version is newer than the program's own, -1 when older, 0 when equal.
// A part that is not a number counts as 0 ("2.1.0-beta" reads as 2.1.0).
int compareVersions(const std::string& version, const std::string& own = "2.0.10");

}  // namespace korvanto
