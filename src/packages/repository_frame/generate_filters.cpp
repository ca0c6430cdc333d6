/*
 * Turns typed search text into backend query texts, one filter for each piece between single
 * blanks. generateFilters keeps a quoted phrase together by hiding its blanks as semicolons before
 * the split and restoring them afterwards. wordFilters does the plain split and leaves the filter
 * to a callback, which also gets the word's numeric value; catalogueFilters supplies such a
 * callback.
 */
#include "packages/repository_frame/generate_filters.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "platform/backend/backend.h"

namespace korvanto {

namespace {
using backend::Query::contains;

bool isSpace(unsigned char ch) {
  return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && isSpace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && isSpace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// Split at every single blank: n blanks give n + 1 pieces.
std::vector<std::string> splitBlanks(const std::string& s) {
  // There is at least one piece, even for an empty text; "a  b" with two blanks gives "a", "" and
  // "b".
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t pos = s.find(' ', start);
    if (pos == std::string::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, pos - start));
    start = pos + 1;
  }
}

// A whole number as the integer parser reads it: optional sign, decimal digits or
// a 0x hexadecimal number, within 64 bits.
std::optional<long long> wholeNumber(const std::string& s) {
  std::string t = s;
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.erase(0, 1);
  }
  int base = 10;
  // A bare 0x has no digits after it, so it stays in base 10 and is rejected at the x.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.erase(0, 2);
  }
  if (t.empty()) return std::nullopt;
  // strtoll stops quietly at the first character it cannot read, so without this check 12a would
  // pass as 12.
  for (char ch : t)
    if (!(base == 10 ? std::isdigit(static_cast<unsigned char>(ch))
                     : std::isxdigit(static_cast<unsigned char>(ch))))
      return std::nullopt;
  // strtoll sets errno on overflow but does not clear it, so an older ERANGE would reject a good
  // number.
  errno = 0;
  // The sign goes back on before converting because the lowest 64-bit value has no positive
  // counterpart. -0x10 arrives here as -10 in base 16 and gives -16.
  std::string full = (negative ? "-" : "") + t;
  long long v = std::strtoll(full.c_str(), nullptr, base);
  if (errno == ERANGE) return std::nullopt;
  return v;
}
}  // namespace

std::vector<std::string> generateFilters(const std::vector<std::string>& attributes,
                                         const std::string& searchText) {
  std::string text = searchText;
  if (std::count(text.begin(), text.end(), '"') % 2 == 1) text += '"';
  // The first quoted phrase (not spanning lines) becomes one word.
  size_t open = text.find('"');
  while (open != std::string::npos) {
    size_t close = text.find('"', open + 1);
    if (close == std::string::npos) break;
    size_t newline = text.find('\n', open + 1);
    if (newline != std::string::npos && newline < close) {
      open = text.find('"', open + 1);  // no match from here; try the next quote
      continue;
    }
    std::string inner = text.substr(open + 1, close - open - 1);
    // The phrase "red phone" followed by case becomes red;phone case, so the split sees two words
    // and the first turns back into red phone.
    std::replace(inner.begin(), inner.end(), ' ', ';');
    text.replace(open, close - open + 1, inner);
    break;
  }
  std::vector<std::string> filters;
  for (auto piece : splitBlanks(trim(text))) {
    std::string word = trim(piece);
    std::replace(word.begin(), word.end(), ';', ' ');
    if (attributes.size() == 1) {
      filters.push_back(contains(attributes[0], word));
    } else {
      std::vector<std::string> parts;
      for (const auto& a : attributes) parts.push_back(contains(a, word));
      filters.push_back(backend::Query::or_(parts));
    }
  }
  return filters;
}

std::vector<std::string> wordFilters(
    const std::string& searchText,
    const std::function<std::string(const std::string& word, std::optional<long long> number)>&
        make) {
  std::vector<std::string> filters;
  for (const auto& piece : splitBlanks(trim(searchText))) {
    std::string word = trim(piece);
    filters.push_back(make(word, wholeNumber(word)));
  }
  return filters;
}

std::vector<std::string> catalogueFilters(const std::string& searchText) {
  // The word 0x10 matches index 16 or a name containing the typed text 0x10.
  return wordFilters(searchText, [](const std::string& word, std::optional<long long> n) {
    return n ? backend::Query::or_({backend::Query::equal("index", *n), contains("name", word)})
             : contains("name", word);
  });
}

}  // namespace korvanto
