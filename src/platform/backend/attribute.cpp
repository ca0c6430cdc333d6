#include "platform/backend/attribute.h"

namespace korvanto::backend {

namespace {
const char* attributeTypeText(AttributeType type) {
  switch (type) {
    case AttributeType::string:
      return "string";
    case AttributeType::integer:
      return "integer";
    case AttributeType::floating:
      return "double";
    case AttributeType::boolean:
      return "boolean";
    case AttributeType::datetime:
      return "datetime";
  }
  return "string";
}
}  // namespace

Json attributeJson(const Attribute& a) {
  Json j{{"key", a.key},
         {"type", attributeTypeText(a.type)},
         {"required", a.required},
         {"array", a.array},
         {"default", a.defaultValue}};
  if (a.type == AttributeType::string) j["size"] = a.size;
  if (!a.elements.empty()) {
    j["format"] = "enum";
    j["elements"] = a.elements;
  }
  if (a.min) j["min"] = *a.min;
  if (a.max) j["max"] = *a.max;
  return j;
}

Attribute attributeFromJson(const Json& j) {
  Attribute a;
  a.key = j.value("key", std::string());
  const std::string type = j.value("type", std::string("string"));
  if (type == "integer")
    a.type = AttributeType::integer;
  else if (type == "double" || type == "float")
    a.type = AttributeType::floating;
  else if (type == "boolean")
    a.type = AttributeType::boolean;
  else if (type == "datetime")
    a.type = AttributeType::datetime;
  a.size = j.value("size", 0LL);
  a.required = j.value("required", false);
  a.array = j.value("array", false);
  a.defaultValue = j.value("default", Json(nullptr));
  if (auto e = j.find("elements"); e != j.end() && e->is_array())
    for (const auto& v : *e)
      if (v.is_string()) a.elements.push_back(v.get<std::string>());
  if (auto m = j.find("min"); m != j.end() && m->is_number()) a.min = m->get<double>();
  if (auto m = j.find("max"); m != j.end() && m->is_number()) a.max = m->get<double>();
  return a;
}

}  // namespace korvanto::backend
