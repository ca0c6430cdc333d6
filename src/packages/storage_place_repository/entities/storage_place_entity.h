#pragma once
// A storage place (Lagerfach) that holds a job's device, as stored.
#include <optional>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/json.h"

namespace korvanto {

struct StoragePlaceFields {
  long long index = 0;
  std::string name;
  std::optional<std::string> connectedJob;  // job number
  std::optional<std::string> jobID;         // free without one (or with "")
  std::vector<std::string> allowedGroups;   // empty: every device group
  std::optional<std::string> branchID;      // "" or none: no branch
  std::string id;
  DateTime updatedAt;
  DateTime createdAt;

  bool operator==(const StoragePlaceFields&) const = default;
};

struct StoragePlaceEntity : StoragePlaceFields {
  // "index", "name", "allowedGroups" and the system keys are required; a missing
  // "branchID" reads as "".
  static StoragePlaceEntity fromJson(const Json& map);
  // No branch is written as ""; "allGroups" is true exactly when no group is named.
  Json toJson() const;

  bool operator==(const StoragePlaceEntity&) const = default;
};

}  // namespace korvanto
