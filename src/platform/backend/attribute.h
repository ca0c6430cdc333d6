#pragma once
// An attribute of a collection as the server knows it: type, size, whether it is
// required or a list, allowed values and bounds. Provisioning sends these to a server;
// the embedded backend keeps them per collection and, in strict mode, checks every
// written document against them as a server does.
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace korvanto::backend {

enum class AttributeType { string, integer, floating, boolean, datetime };

struct Attribute {
  std::string key;
  AttributeType type = AttributeType::string;
  long long size = 0;  // strings only
  bool required = false;
  Json defaultValue = nullptr;  // null: none
  bool array = false;
  std::vector<std::string> elements;  // strings: the allowed values (an enum); empty: any
  std::optional<double> min, max;     // numbers only
  bool operator==(const Attribute&) const = default;
};

// The server's own form of an attribute ({"key", "type", "size", "required", "array",
// "default", "elements", "min", "max"}; type "double" for floating, "string" with format
// "enum" for one with elements) and back.
Json attributeJson(const Attribute& a);
Attribute attributeFromJson(const Json& j);

}  // namespace korvanto::backend
