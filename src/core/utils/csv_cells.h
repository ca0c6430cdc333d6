#pragma once
// Cell texts of the CSV exports of every record list.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/date_time.h"
#include "core/json.h"
#include "core/number_text.h"
#include "core/utils/pz.h"
#include "core/utils/save_csv_file.h"

namespace korvanto::csv {

inline std::string text(const std::optional<std::string>& v) {
  return v.value_or("");
}
inline std::string whole(long long v) {
  return std::to_string(v);
}
inline std::string whole(const std::optional<long long>& v) {
  return v ? whole(*v) : "";
}
// Shortest form that reads back as the same value, with a decimal comma and at least
// two decimals as German spreadsheets read it: 12,50, 10,00, 0,125.
inline std::string decimal(double v) {
  std::string s = num::shortest(v);
  const auto point = s.find('.');
  if (point == std::string::npos || s.find_first_of("eE") != std::string::npos) return s;
  s[point] = ',';
  while (s.size() - point - 1 < 2) s += '0';
  return s;
}
inline std::string decimal(const std::optional<double>& v) {
  return v ? decimal(*v) : "";
}
inline std::string yesNo(bool v) {
  return v ? "ja" : "nein";
}
inline std::string yesNo(const std::optional<bool>& v) {
  return v ? yesNo(*v) : "";
}
// dd.mm.yyyy
inline std::string date(const DateTime& v) {
  return dateText(v);
}
inline std::string date(const std::optional<DateTime>& v) {
  return v ? date(*v) : "";
}

inline std::string join(const std::vector<std::string>& items, const std::string& sep = ",") {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += sep;
    out += items[i];
  }
  return out;
}
inline std::string join(const std::optional<std::vector<std::string>>& items,
                        const std::string& sep = ",") {
  return items ? join(*items, sep) : "";
}

// A record in brace form: {key: value, key: value}; texts unquoted, nothing as
// null, lists as [a, b].
inline std::string braceForm(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return "null";
  if (v.is_number_float()) return num::shortest(v.get<double>());
  if (v.is_array()) {
    std::string out = "[";
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + braceForm(v[i]);
    return out + "]";
  }
  if (v.is_object()) {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : v.items()) {
      out += (first ? "" : ", ") + key + ": " + braceForm(value);
      first = false;
    }
    return out + "}";
  }
  return v.dump();  // whole numbers, true, false
}

inline std::string jaNein(bool v) {
  return v ? "Ja" : "Nein";
}

// Records in brace form, comma separated; none is "".
template <class T>
std::string braceList(const std::optional<std::vector<T>>& records) {
  if (!records) return "";
  std::vector<std::string> parts;
  for (const auto& r : *records) parts.push_back(braceForm(r.toJson()));
  return join(parts);
}

// A colour as eight lower-case hex digits, alpha first; none is "00000000".
inline std::string colorCell(const std::optional<std::uint32_t>& argb) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(argb.value_or(0)));
  return buf;
}

// A text a spreadsheet would run as a formula ("=", "+", "-", "@", tab or CR first) is
// written after an apostrophe. A text that starts with an apostrophe the import would take
// off gets one more, so that every text comes back as it was.
inline bool startsAsFormula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}
inline std::string guardText(std::string text) {
  if (startsAsFormula(text) || (text.size() > 1 && text.front() == '\'' &&
                                (text[1] == '\'' || startsAsFormula(text.substr(1)))))
    text.insert(text.begin(), '\'');
  return text;
}
// The import's side: exactly the apostrophe guardText put in front is taken off.
inline std::string unguardText(std::string text) {
  if (text.size() > 1 && text.front() == '\'' &&
      (text[1] == '\'' || startsAsFormula(std::string_view(text).substr(1))))
    text.erase(text.begin());
  return text;
}

// Guards every text cell of the rows: the header row whole, in the records' rows every
// column that numberColumn does not name. Numbers stay numbers ("-5,00" is no formula).
inline std::vector<CsvRow> guardTexts(std::vector<CsvRow> rows,
                                      const std::function<bool(std::size_t)>& numberColumn = {}) {
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      if (r == 0 || !numberColumn || !numberColumn(c)) rows[r][c] = guardText(std::move(rows[r][c]));
  return rows;
}
inline std::function<bool(std::size_t)> columns(std::vector<std::size_t> numbers) {
  return [numbers = std::move(numbers)](std::size_t c) {
    return std::find(numbers.begin(), numbers.end(), c) != numbers.end();
  };
}

// The list's header row, ready for the records' rows.
inline std::vector<CsvRow> withHeader(CsvRow header) {
  return {std::move(header)};
}

}  // namespace korvanto::csv
