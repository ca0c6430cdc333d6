#include "core/number_text.h"
#include <algorithm>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace korvanto::num {
namespace {

std::string toChars(double v, std::chars_format fmt, int precision) {
  char buf[1100];
  auto res = std::to_chars(buf, buf + sizeof buf, v, fmt, precision);
  return std::string(buf, res.ptr);
}

// Adds one unit in the last place of a plain decimal text ("12.99" -> "13.00").
std::string bumpLastDigit(std::string s) {
  int i = static_cast<int>(s.size()) - 1;
  for (; i >= 0; --i) {
    char& c = s[static_cast<std::size_t>(i)];
    if (c == '.' || c == '-') continue;
    if (c == '9') {
      c = '0';
      continue;
    }
    ++c;
    return s;
  }
  const std::size_t at = (!s.empty() && s[0] == '-') ? 1 : 0;
  s.insert(at, "1");
  return s;
}

std::string_view trim(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

}  // namespace

std::string fixed(double value, int decimals) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // to_chars is exact but breaks exact ties to even; detect a tie and round away from zero.
  std::string out = toChars(value, std::chars_format::fixed, decimals);
  const std::string exact = toChars(value, std::chars_format::fixed, decimals + 60);
  const std::size_t dot = exact.find('.');
  const std::string tail = exact.substr(dot + 1 + static_cast<std::size_t>(decimals));
  if (!tail.empty() && tail[0] == '5' && tail.find_first_not_of('0', 1) == std::string::npos) {
    // The exact value lies halfway: take the truncated text and step away from zero.
    std::string truncated = exact.substr(0, decimals > 0 ? dot + 1 + decimals : dot);
    out = bumpLastDigit(truncated);
  }
  if (out.size() > 1 && out[0] == '-' && out.find_first_not_of("0.", 1) == std::string::npos) {
    out.erase(0, 1);  // no "-0.00"
  }
  return out;
}

std::string decimalComma(double value) {
  std::string s = fixed(value, 2);
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

std::string money(double value) {
  return decimalComma(value) + " €";
}

double round(double value, int decimals) {
  double out = 0;
  const std::string s = fixed(value, decimals);
  std::from_chars(s.data(), s.data() + s.size(), out);
  return out;
}

std::string shortest(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
  // Digits and exponent of the shortest round-trip form.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string s(buf, res.ptr);
  const bool negative = s[0] == '-';
  if (negative) s.erase(0, 1);
  const std::size_t e = s.find('e');
  std::string mantissa = s.substr(0, e);
  const int exponent = std::atoi(s.c_str() + e + 1);
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits += c;
  std::string out;
  const int n = static_cast<int>(digits.size());
  if (exponent >= 21 || exponent < -6) {
    out = digits.substr(0, 1);
    if (n > 1) out += "." + digits.substr(1);
    out += "e";
    out += exponent >= 0 ? "+" : "-";
    out += std::to_string(std::abs(exponent));
  } else if (exponent >= 0) {
    if (n <= exponent + 1) {
      out = digits + std::string(static_cast<std::size_t>(exponent + 1 - n), '0') + ".0";
    } else {
      out = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
            digits.substr(static_cast<std::size_t>(exponent + 1));
    }
  } else {
    out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  return negative ? "-" + out : out;
}

std::string allDecimals(double value, int minDecimals) {
  if (!std::isfinite(value)) return shortest(value);
  // Significant digits and the power of ten of the first: shortest round trip, but no
  // more than a double holds for sure.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string s(buf, res.ptr);
  const auto significant = std::count_if(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(s.find('e')),
                                         [](char c) { return c >= '0' && c <= '9'; });
  if (significant > 15) {
    res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    s.assign(buf, res.ptr);
  }
  const bool negative = s[0] == '-';
  if (negative) s.erase(0, 1);
  const std::size_t e = s.find('e');
  const int exponent = std::atoi(s.c_str() + e + 1);
  std::string digits;
  for (char c : s.substr(0, e))
    if (c != '.') digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string whole, fraction;
  if (exponent >= 0) {
    const auto n = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() < n) digits.append(n - digits.size(), '0');
    whole = digits.substr(0, n);
    fraction = digits.substr(n);
  } else {
    whole = "0";
    fraction = std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (fraction.size() < static_cast<std::size_t>(std::max(0, minDecimals)))
    fraction.append(static_cast<std::size_t>(minDecimals) - fraction.size(), '0');
  const bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
  std::string out = (negative && !zero ? "-" : "") + whole;
  if (!fraction.empty()) out += "," + fraction;
  return out;
}

std::string moneyAllDecimals(double value) {
  return allDecimals(value, 2) + " €";
}

std::string quantity(double value) {
  const std::string whole = allDecimals(value, 0);
  return whole.find(',') == std::string::npos ? whole : allDecimals(value, 2);
}

// "1.234,50" or "1,234.50": the last separator is the decimal one when the other kind
// only groups thousands before it. Gives the text with the grouping taken out, or the
// text as it was when it is not written that way.
std::string withoutThousandsGroups(std::string s) {
  const std::size_t last = s.find_last_of(".,");
  if (last == std::string::npos) return s;
  const char group = s[last] == ',' ? '.' : ',';
  const std::size_t first = s.find(group);
  if (first == std::string::npos || first > last) return s;
  const std::size_t digitsStart = s.find_first_of("0123456789");
  if (digitsStart == std::string::npos || first <= digitsStart || first - digitsStart > 3)
    return s;
  for (std::size_t i = first; i < last; i += 4) {
    if (s[i] != group) return s;
    for (std::size_t d = i + 1; d < i + 4; ++d)
      if (d >= last || s[d] < '0' || s[d] > '9') return s;
    if (i + 4 == last) {
      s.erase(std::remove(s.begin(), s.end(), group), s.end());
      return s;
    }
  }
  return s;
}

std::optional<double> parseDecimal(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  std::string s = withoutThousandsGroups(std::string(text));
  std::size_t separators = 0;
  for (char& c : s) {
    if (c == ',') c = '.';
    if (c == '.') ++separators;
  }
  if (separators > 1) return std::nullopt;
  const char* b = s.data();
  if (*b == '+') ++b;
  double v = 0;
  auto res = std::from_chars(b, s.data() + s.size(), v, std::chars_format::fixed);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<long long> parseInteger(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  const char* b = text.data();
  if (*b == '+') ++b;
  long long v = 0;
  auto res = std::from_chars(b, text.data() + text.size(), v);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace korvanto::num
