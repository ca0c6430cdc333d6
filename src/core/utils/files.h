#pragma once
#include <string>
#include <string_view>

namespace korvanto {

// Writes bytes under the given name into the Downloads folder, replacing a file of the
// same name, and returns the full path. The name is made safe first. The write goes to
// a temporary file that is renamed into place, so a failed write leaves no half file.
// Throws std::runtime_error with a German text on failure.
std::string writeDownload(const std::string& fileName, std::string_view bytes);

}  // namespace korvanto
