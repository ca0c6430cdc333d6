/*
 * Converts 32-bit ARGB values to and from two text forms. The long form is searched for: each
 * place where the prefix occurs is tried in full until one matches. The hexadecimal form has to
 * fit as a whole, so a single foreign character rejects it. Both readers report failure by
 * throwing TypeError, never by a default colour.
 */
#include "core/utils/color_strings.h"

#include <string_view>

#include "core/json.h"

namespace korvanto {
namespace {

constexpr std::string_view kPrefix = "Color.fromARGB(";

bool isColorDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads one or more digits at pos, modulo 256 (the digits may be arbitrarily many).
bool readChannel(std::string_view s, std::size_t& pos, std::uint32_t& value) {
  std::size_t start = pos;
  unsigned v = 0;
  while (pos < s.size() && isColorDigit(s[pos])) {
    // Reducing at every digit gives the same remainder as reducing once at the end and cannot
    // overflow: "300" runs 3, 30, 300 % 256 = 44.
    v = (v * 10 + static_cast<unsigned>(s[pos] - '0')) % 256;
    ++pos;
  }
  value = v;
  return pos > start;
}

// Moves pos only on a match. pos never passes the end of the text, which substr would answer with
// an exception.
bool readLiteral(std::string_view s, std::size_t& pos, std::string_view lit) {
  if (s.substr(pos, lit.size()) != lit) return false;
  pos += lit.size();
  return true;
}

// Takes pos by value, so a failed try leaves the caller's search position alone. 255, 64, 66, 226
// becomes 0xff4042e2.
bool matchAt(std::string_view s, std::size_t pos, std::uint32_t& argb) {
  std::uint32_t ch[4];
  if (!readLiteral(s, pos, kPrefix)) return false;
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && !readLiteral(s, pos, ", ")) return false;
    if (!readChannel(s, pos, ch[i])) return false;
  }
  if (!readLiteral(s, pos, ")")) return false;
  argb = (ch[0] << 24) | (ch[1] << 16) | (ch[2] << 8) | ch[3];
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string colorToString(std::uint32_t argb) {
  return std::string(kPrefix) + std::to_string((argb >> 24) & 0xff) + ", " +
         std::to_string((argb >> 16) & 0xff) + ", " + std::to_string((argb >> 8) & 0xff) + ", " +
         std::to_string(argb & 0xff) + ")";
}

std::uint32_t parseColor(const std::string& text) {
  std::string_view s = text;
  for (std::size_t pos = s.find(kPrefix); pos != std::string_view::npos;
       pos = s.find(kPrefix, pos + 1)) {
    std::uint32_t argb = 0;
    if (matchAt(s, pos, argb)) return argb;
  }
  throw TypeError("Ungültiger Farbtext: \"" + text + "\"");
}

std::string colorToHex(std::uint32_t argb) {
  static const char* digits = "0123456789abcdef";
  // The loop below writes no digit for zero, and stringToColor refuses an empty text.
  if (argb == 0) return "0";
  std::string out;
  for (; argb != 0; argb >>= 4) out.insert(out.begin(), digits[argb & 0xf]);
  return out;
}

std::uint32_t stringToColor(const std::string& text) {
  if (text.empty()) throw TypeError("Leerer Farbwert");
  std::uint64_t v = 0;
  for (char c : text) {
    int d = hexValue(c);
    if (d < 0) throw TypeError("Ungültiger Farbwert: \"" + text + "\"");
    v = v * 16 + static_cast<unsigned>(d);
    // Checked after each digit, so v cannot overflow its 64 bits however long the text is; leading
    // zeros do no harm.
    if (v > 0xffffffffULL) throw TypeError("Farbwert zu groß: \"" + text + "\"");
  }
  return static_cast<std::uint32_t>(v);
}

}  // namespace korvanto
