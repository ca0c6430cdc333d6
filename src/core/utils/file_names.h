#pragma once
#include <string>
#include <string_view>

namespace korvanto {

// A file name built from user text that cannot leave its folder: path separators
// and control characters become "_", leading dots are dropped, "" becomes "_".
// Ordinary names come back unchanged.
std::string safeFileName(std::string_view name);

}  // namespace korvanto
