#pragma once
// A device condition of the shop's catalogue, as stored.
#include <string>

#include "core/date_time.h"
#include "core/json.h"

namespace korvanto {

struct ConditionFields {
  long long index = 0;
  std::string name;
  std::string id;
  DateTime updatedAt;
  DateTime createdAt;

  bool operator==(const ConditionFields&) const = default;
};

struct ConditionEntity : ConditionFields {
  // Every key is required, the dates parse strictly.
  static ConditionEntity fromJson(const Json& map);
  // "index", "name", "storeID" (current store).
  Json toJson() const;

  bool operator==(const ConditionEntity&) const = default;
};

}  // namespace korvanto
