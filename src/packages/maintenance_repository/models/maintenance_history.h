#pragma once
// One performed maintenance of a contract.
#include <string>

#include "core/date_time.h"
#include "core/json.h"

namespace korvanto {

struct MaintenanceHistory {
  std::string jobID;  // the job that carried it out
  DateTime date;
  std::string message;

  // All three keys required.
  static MaintenanceHistory fromJson(const Json& map);
  Json toJson() const;

  bool operator==(const MaintenanceHistory&) const = default;
};

}  // namespace korvanto
