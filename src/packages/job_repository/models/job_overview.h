#pragma once
#include <optional>
#include <string>

#include "core/date_time.h"
#include "core/json.h"

namespace korvanto {

// The few keys of a job document that the job lists show. Read only.
struct JobOverview {
  std::string number;
  std::string modell;
  std::string imei;
  std::optional<std::string> branchID;
  std::string id;
  DateTime updatedAt;
  DateTime createdAt;

  bool operator==(const JobOverview&) const = default;

  static JobOverview fromJson(const Json& map);
};

}  // namespace korvanto
