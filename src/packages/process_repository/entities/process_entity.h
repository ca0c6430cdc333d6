#pragma once
// A way a job is handled (one of a shop's processes is the main one), as stored.
#include <string>

#include "core/date_time.h"
#include "core/json.h"

namespace korvanto {

struct ProcessFields {
  long long index = 0;
  std::string name;
  bool main = false;
  std::string id;
  DateTime updatedAt;
  DateTime createdAt;

  bool operator==(const ProcessFields&) const = default;
};

struct ProcessEntity : ProcessFields {
  // Every key is required, "main" included; the dates parse strictly.
  static ProcessEntity fromJson(const Json& map);
  // "index", "name", "main", "storeID" (current store).
  Json toJson() const;

  bool operator==(const ProcessEntity&) const = default;
};

}  // namespace korvanto
