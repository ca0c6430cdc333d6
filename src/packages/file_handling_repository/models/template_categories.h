#pragma once
// Catalogue packages of devices and faults a shop can take over from the templates
// (read only).
#include <optional>
#include <string>

#include "core/json.h"

namespace korvanto {

struct DeviceCategory {
  std::string categoryName;
  std::optional<std::string> description;
  long long deviceCount = 0;
  std::string kvxId;  // template file handed to the kvx upload
  std::optional<std::string> imageUrl;

  static DeviceCategory fromJson(const Json& map);
  bool operator==(const DeviceCategory&) const = default;
};

struct ErrorCategory {
  std::string categoryName;
  std::optional<std::string> description;
  long long errorCount = 0;
  std::string kvxId;
  std::optional<std::string> imageUrl;

  static ErrorCategory fromJson(const Json& map);
  bool operator==(const ErrorCategory&) const = default;
};

}  // namespace korvanto
