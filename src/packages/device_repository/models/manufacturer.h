#pragma once
// A manufacturer of the device catalogue: one document per distinct name.
#include <optional>
#include <string>

#include "core/json.h"

namespace korvanto {

// Absent keeps the field; the logo address cannot be cleared, but an empty text
// can be given and is stored as null.
struct ManufacturerChanges {
  std::optional<std::string> imageUrl;
  std::optional<long long> timesUsed;
};

struct Manufacturer {
  std::string manufacturer;  // unique within a shop
  std::optional<std::string> imageUrl;
  long long timesUsed = 0;
  std::string id;

  // "manufacturer" and "$id" required; "timesUsed" 0 when missing.
  static Manufacturer fromJson(const Json& map);
  // "manufacturer", "imageUrl" (empty written as null), "timesUsed".
  Json toJson() const;
  Manufacturer copyWith(const ManufacturerChanges& c) const;

  bool operator==(const Manufacturer&) const = default;
};

}  // namespace korvanto
