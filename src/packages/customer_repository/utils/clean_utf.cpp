#include "packages/customer_repository/utils/clean_utf.h"

#include <string_view>

namespace korvanto {
namespace {

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (true) {
    auto hit = text.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text, pos, std::string::npos);
  text = std::move(out);
}

}  // namespace

std::string cleanUtf(std::string text) {
  // Order matters: the longer sequences first, the lone "â" last.
  static constexpr std::string_view kSteps[][2] = {
      {"\u00C3\u00A4", "ä"}, {"\u00C3\u201E", "Ä"}, {"\u00C3\u00B6", "ö"},
      {"\u00C3\u2013", "Ö"}, {"\u00C3\u00BC", "ü"}, {"\u00C3\u0153", "Ü"},
      {"\u00C3\u0178", "ß"}, {"\u00C3\u009F", "ß"}, {"\u00E2\u201A\u00AC", "€"},
      {"\u00C3 ", "à"},      {"\u00E2", ""},
  };
  for (const auto& step : kSteps) replaceAll(text, step[0], step[1]);
  return text;
}

}  // namespace korvanto
