#include "core/json.h"

namespace korvanto::json {
namespace {

[[noreturn]] void fail(const char* key, const char* expected) {
  throw TypeError(std::string("Feld \"") + key + "\": " + expected + " erwartet");
}

const Json* find(const Json& j, const char* key) {
  if (!j.is_object()) throw TypeError("Dokument ist keine JSON-Map");
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return nullptr;
  return &*it;
}

const Json& need(const Json& j, const char* key) {
  const Json* v = find(j, key);
  if (!v) fail(key, "Wert");
  return *v;
}

std::string asString(const Json& v, const char* key) {
  if (!v.is_string()) fail(key, "Text");
  return v.get<std::string>();
}

long long asInt(const Json& v, const char* key) {
  if (!v.is_number_integer()) fail(key, "ganze Zahl");
  return v.get<long long>();
}

double asDouble(const Json& v, const char* key) {
  if (!v.is_number()) fail(key, "Zahl");
  return v.get<double>();
}

bool asBool(const Json& v, const char* key) {
  if (!v.is_boolean()) fail(key, "Wahrheitswert");
  return v.get<bool>();
}

DateTime asDate(const Json& v, const char* key) {
  if (!v.is_string()) fail(key, "Datumstext");
  auto d = DateTime::tryParse(v.get<std::string>());
  if (!d) fail(key, "gültiges Datum");
  return *d;
}

std::vector<std::string> asStringList(const Json& v, const char* key) {
  if (!v.is_array()) fail(key, "Liste");
  std::vector<std::string> out;
  out.reserve(v.size());
  for (const auto& e : v) out.push_back(asString(e, key));
  return out;
}

}  // namespace

std::string reqString(const Json& j, const char* key) {
  return asString(need(j, key), key);
}
long long reqInt(const Json& j, const char* key) {
  return asInt(need(j, key), key);
}
double reqDouble(const Json& j, const char* key) {
  return asDouble(need(j, key), key);
}
bool reqBool(const Json& j, const char* key) {
  return asBool(need(j, key), key);
}
DateTime reqDate(const Json& j, const char* key) {
  return asDate(need(j, key), key);
}
std::vector<std::string> reqStringList(const Json& j, const char* key) {
  return asStringList(need(j, key), key);
}

std::optional<std::string> optString(const Json& j, const char* key) {
  const Json* v = find(j, key);
  return v ? std::optional(asString(*v, key)) : std::nullopt;
}
std::optional<long long> optInt(const Json& j, const char* key) {
  const Json* v = find(j, key);
  return v ? std::optional(asInt(*v, key)) : std::nullopt;
}
std::optional<double> optDouble(const Json& j, const char* key) {
  const Json* v = find(j, key);
  return v ? std::optional(asDouble(*v, key)) : std::nullopt;
}
std::optional<bool> optBool(const Json& j, const char* key) {
  const Json* v = find(j, key);
  return v ? std::optional(asBool(*v, key)) : std::nullopt;
}
std::optional<DateTime> optDate(const Json& j, const char* key) {
  const Json* v = find(j, key);
  return v ? std::optional(asDate(*v, key)) : std::nullopt;
}
std::optional<std::vector<std::string>> optStringList(const Json& j, const char* key) {
  const Json* v = find(j, key);
  return v ? std::optional(asStringList(*v, key)) : std::nullopt;
}

Json decodeText(const std::string& text) {
  Json v = Json::parse(text, nullptr, false);
  if (v.is_discarded() || !v.is_object()) throw TypeError("Eingebetteter Datensatz ist kein JSON");
  return v;
}

Json decodeTextOrMap(const Json& element) {
  if (element.is_object()) return element;
  if (element.is_string()) return decodeText(element.get<std::string>());
  throw TypeError("Eingebetteter Datensatz ist weder Text noch Map");
}

std::string encodeText(const Json& map) {
  return map.dump();
}

const Json& requireObject(const Json& j) {
  if (!j.is_object()) throw TypeError("Dokument ist keine JSON-Map");
  return j;
}

Json date(const std::optional<DateTime>& value) {
  return value ? Json(value->toIso8601String()) : Json(nullptr);
}

}  // namespace korvanto::json
