#include "core/utils/file_names.h"

namespace korvanto {

std::string safeFileName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (unsigned char c : name) {
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
      out += '_';
    else
      out += static_cast<char>(c);
  }
  const std::size_t firstKept = out.find_first_not_of('.');
  out.erase(0, firstKept == std::string::npos ? out.size() : firstKept);
  if (out.empty()) out = "_";
  return out;
}

}  // namespace korvanto
