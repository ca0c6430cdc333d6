#include "packages/job_repository/models/document_values.h"

#include "core/number_text.h"

namespace korvanto::jobdoc {

std::string textForm(const Json& map, const char* key) {
  json::requireObject(map);
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return "";
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_float()) return num::shortest(it->get<double>());
  return it->dump();
}

std::string id(const Json& map) {
  return json::stringOr(map, "$id", "");
}

DateTime systemDate(const Json& map, const char* key) {
  if (auto d = json::optDate(map, key)) return *d;
  return DateTime::utc(2023, 7, 16, 10, 30);
}

}  // namespace korvanto::jobdoc
