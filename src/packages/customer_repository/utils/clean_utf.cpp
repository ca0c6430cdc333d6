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

// The code point starting at `pos` of valid UTF-8, or -1.
long codePointAt(const std::string& s, std::size_t pos) {
  if (pos >= s.size()) return -1;
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = b(pos);
  if (c < 0x80) return c;
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (extra < 0 || pos + extra >= s.size()) return -1;
  long cp = c & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) cp = (cp << 6) | (b(pos + i) & 0x3F);
  return cp;
}

// How Windows-1252 shows the continuation bytes 0x80 to 0xBF of a UTF-8 sequence.
bool isMisreadContinuation(long cp) {
  if (cp >= 0x80 && cp <= 0xBF) return true;  // C1 controls, and 0xA0..0xBF as they are
  switch (cp) {
    case 0x20AC:
    case 0x201A:
    case 0x0192:
    case 0x201E:
    case 0x2026:
    case 0x2020:
    case 0x2021:
    case 0x02C6:
    case 0x2030:
    case 0x0160:
    case 0x2039:
    case 0x0152:
    case 0x017D:
    case 0x2018:
    case 0x2019:
    case 0x201C:
    case 0x201D:
    case 0x2022:
    case 0x2013:
    case 0x2014:
    case 0x02DC:
    case 0x2122:
    case 0x0161:
    case 0x203A:
    case 0x0153:
    case 0x017E:
    case 0x0178:
      return true;
    default:
      return false;
  }
}

// Removes each "â" (U+00E2) that starts a misread sequence.
void dropMisreadLeads(std::string& text) {
  static constexpr std::string_view kLead = "\u00E2";
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (true) {
    auto hit = text.find(kLead, pos);
    if (hit == std::string::npos) break;
    std::size_t next = hit + kLead.size();
    out.append(text, pos, hit - pos);
    if (!isMisreadContinuation(codePointAt(text, next))) out.append(kLead);
    pos = next;
  }
  out.append(text, pos, std::string::npos);
  text = std::move(out);
}

}  // namespace

std::string cleanUtf(std::string text) {
  // Order matters: the longer sequences first.
  static constexpr std::string_view kSteps[][2] = {
      {"\u00C3\u00A4", "ä"}, {"\u00C3\u201E", "Ä"}, {"\u00C3\u00B6", "ö"},
      {"\u00C3\u2013", "Ö"}, {"\u00C3\u00BC", "ü"}, {"\u00C3\u0153", "Ü"},
      {"\u00C3\u0178", "ß"}, {"\u00C3\u009F", "ß"}, {"\u00E2\u201A\u00AC", "€"},
      {"\u00C3 ", "à"},
  };
  for (const auto& step : kSteps) replaceAll(text, step[0], step[1]);
  dropMisreadLeads(text);
  return text;
}

}  // namespace korvanto
