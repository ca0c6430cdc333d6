#pragma once
// Reading helpers shared by the record families, beyond the plain readers of json.h.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/date_time.h"
#include "core/json.h"
#include "core/number_text.h"

namespace korvanto::json {

// The text form of a stored list element: texts as they are, numbers and flags as
// their written form.
inline std::string elementText(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_float()) return num::shortest(v.get<double>());
  return v.dump();
}

// A list whose elements are taken as texts; nothing when missing or null.
inline std::optional<std::vector<std::string>> optTextList(const Json& map, const char* key) {
  auto it = requireObject(map).find(key);
  if (it == map.end() || it->is_null()) return std::nullopt;
  if (!it->is_array()) throw TypeError(std::string("Feld \"") + key + "\": Liste erwartet");
  std::vector<std::string> out;
  for (const auto& e : *it) out.push_back(elementText(e));
  return out;
}

// An optional value as written into a document: the value, or null.
template <class T>
Json orNull(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

// A date read leniently: a missing, non-text or unparsable value gives nothing.
inline std::optional<DateTime> lenientDate(const Json& map, const char* key) {
  auto it = requireObject(map).find(key);
  if (it == map.end() || !it->is_string()) return std::nullopt;
  return DateTime::tryParse(it->get<std::string>());
}

// A list of nested records, each stored as its JSON text (a map is taken too).
template <class T, class Read>
std::vector<T> nestedList(const Json& list, const char* key, Read read) {
  if (!list.is_array()) throw TypeError(std::string("Feld \"") + key + "\": Liste erwartet");
  std::vector<T> out;
  out.reserve(list.size());
  for (const auto& e : list) out.push_back(read(decodeTextOrMap(e)));
  return out;
}

// The numeric copy of a record's number ("numberValue"), indexed so the highest number in
// use is found by value: the text index orders "100000" among the numbers starting with
// "10". Only plain decimal numbers without leading zero get one; null otherwise.
inline Json numberValue(std::string_view number) {
  if (number.empty() || number.size() > 18 || number.front() == '0') return nullptr;
  long long value = 0;
  for (char c : number) {
    if (c < '0' || c > '9') return nullptr;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A date that older documents may lack: a missing or unreadable text gives now.
inline DateTime dateOrNow(const Json& map, const char* key) {
  return lenientDate(map, key).value_or(DateTime::now());
}

}  // namespace korvanto::json

// Lists of small records stored as the JSON texts of their maps.
namespace korvanto::nested {

// Missing or null: none. Each element a JSON text (or already a map) read with
// T::fromJson; anything else fails the read.
template <class T>
std::optional<std::vector<T>> readList(const Json& map, const char* key) {
  auto it = json::requireObject(map).find(key);
  if (it == map.end() || it->is_null()) return std::nullopt;
  if (!it->is_array()) throw TypeError(std::string("Feld \"") + key + "\": Liste erwartet");
  std::vector<T> out;
  out.reserve(it->size());
  for (const auto& e : *it) out.push_back(T::fromJson(json::decodeTextOrMap(e)));
  return out;
}

// None: null; else one JSON text per element.
template <class T>
Json writeList(const std::optional<std::vector<T>>& list) {
  if (!list) return nullptr;
  Json out = Json::array();
  for (const auto& e : *list) out.push_back(json::encodeText(e.toJson()));
  return out;
}

}  // namespace korvanto::nested
