/*
 * Copies the text from left to right, each round looking for the nearest placeholder from the
 * current position on.
 */
#include "core/utils/placeholders.h"

namespace korvanto {

std::string fillPlaceholders(const std::string& text, const Placeholders& values) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const Placeholders::value_type* hit = nullptr;
    std::size_t at = std::string::npos;
    for (const auto& entry : values) {
      // An empty name would match at pos without moving it on, and the loop would never end.
      if (entry.first.empty()) continue;
      const std::size_t found = text.find(entry.first, pos);
      // A name not found gives npos, which is never below at, so it cannot become the hit.
      if (found < at) {  // the earliest one; on a tie the first in the list
        at = found;
        hit = &entry;
      }
    }
    if (!hit) break;
    out.append(text, pos, at - pos);
    out += hit->second;
    pos = at + hit->first.size();
  }
  if (pos < text.size()) out.append(text, pos, std::string::npos);
  return out;
}

}  // namespace korvanto
