/*
 * Narrows a window over the text from both ends, then copies what is inside it while unifying the
 * line ends.
 */
#include "core/utils/check_if_empty.h"

namespace korvanto {
namespace {

bool isSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

std::optional<std::string> checkIfEmpty(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string& s = *text;
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end && isSpace(static_cast<unsigned char>(s[begin]))) ++begin;
  while (end > begin && isSpace(static_cast<unsigned char>(s[end - 1]))) --end;
  if (begin == end) return std::nullopt;
  std::string out;
  out.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    if (s[i] != '\r') {
      out.push_back(s[i]);
      continue;
    }
    out.push_back('\n');
    // The "\n" is already written, so the one that follows "\r" is skipped: "a\r\nb" gives "a\nb",
    // not an empty line in between.
    if (i + 1 < end && s[i + 1] == '\n') ++i;
  }
  return out;
}

}  // namespace korvanto
