#pragma once
// Lists of small records stored as the JSON texts of their maps (a store's notices
// and checklist, a job's history and checklist).
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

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
