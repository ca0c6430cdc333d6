#pragma once
// A device model of the shop's catalogue, as stored.
#include <optional>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/json.h"
#include "packages/device_repository/models/error_price.h"

namespace korvanto {

struct DeviceFields {
  std::string group;  // kind of device
  std::string manufacturer;
  std::string modell;
  std::optional<std::vector<ErrorPrice>> errorPrices;  // absent differs from empty
  std::vector<std::string> tags;                       // sub-groups
  std::string id;
  DateTime updatedAt;
  DateTime createdAt;

  // "Tablet   Acme T 10": group, three blanks, manufacturer, model.
  std::string toString() const;
  // The sub-groups joined by ", ".
  std::string tagsAsCommaList() const;

  bool operator==(const DeviceFields&) const = default;
};

struct DeviceEntity : DeviceFields {
  static DeviceEntity fromJson(const Json& map);
  // "group" (trimmed), "manufacturer", "modell", "errorPrices" (null, or one JSON
  // text per price worth keeping), "tags", "storeID".
  Json toJson() const;

  bool operator==(const DeviceEntity&) const = default;
};

}  // namespace korvanto
