#pragma once
// Reading and writing stored documents. Key order is part of the stored format,
// so every document is an ordered JSON map.
//
// A required key that is missing or of the wrong kind throws TypeError and the
// whole read fails; nothing is partly read.
#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/date_time.h"

namespace korvanto {

using Json = nlohmann::ordered_json;

class TypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace json {

// Required values.
std::string reqString(const Json& j, const char* key);
long long reqInt(const Json& j, const char* key);  // a JSON integer
double reqDouble(const Json& j, const char* key);  // any JSON number, read as decimal
bool reqBool(const Json& j, const char* key);
DateTime reqDate(const Json& j, const char* key);  // strict ISO-8601 text
std::vector<std::string> reqStringList(const Json& j, const char* key);

// Optional values: a missing key or null gives nothing; a present value of the wrong
// kind still fails the read.
std::optional<std::string> optString(const Json& j, const char* key);
std::optional<long long> optInt(const Json& j, const char* key);
std::optional<double> optDouble(const Json& j, const char* key);
std::optional<bool> optBool(const Json& j, const char* key);
std::optional<DateTime> optDate(const Json& j, const char* key);
std::optional<std::vector<std::string>> optStringList(const Json& j, const char* key);

// Optional with a default for missing or null.
inline std::string stringOr(const Json& j, const char* key, std::string fallback) {
  return optString(j, key).value_or(std::move(fallback));
}
inline long long intOr(const Json& j, const char* key, long long fallback) {
  return optInt(j, key).value_or(fallback);
}
inline double doubleOr(const Json& j, const char* key, double fallback) {
  return optDouble(j, key).value_or(fallback);
}
inline bool boolOr(const Json& j, const char* key, bool fallback) {
  return optBool(j, key).value_or(fallback);
}

// A nested record stored as the JSON text of its map. Throws TypeError when the
// text is not a JSON map.
Json decodeText(const std::string& text);
// The element as a map: a JSON text is decoded, a map is taken as it is.
Json decodeTextOrMap(const Json& element);
// The compact JSON text of a map, as stored for nested records.
std::string encodeText(const Json& map);

// The map a document's data lives in; throws TypeError for anything else.
const Json& requireObject(const Json& j);

// Dates as written into documents (null for nothing).
Json date(const std::optional<DateTime>& value);

}  // namespace json
}  // namespace korvanto
