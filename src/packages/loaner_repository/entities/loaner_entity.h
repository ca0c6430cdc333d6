#pragma once
// A loaner device (Leihgerät) lent to customers while their device is repaired, as stored.
#include <optional>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/json.h"
#include "packages/job_repository/models/job_historie.h"

namespace korvanto {

struct LoanerFields {
  std::string name;
  std::string group;
  std::string manufacturer;
  std::string modell;
  std::optional<std::string> deviceId;
  std::string imei;
  std::optional<std::string> jobID;                  // none while free
  std::optional<std::string> connectedJob;           // job number; none while free
  std::optional<std::vector<JobHistorie>> historie;  // newest first
  bool issued = false;
  std::string id;
  DateTime updatedAt;
  DateTime createdAt;

  bool operator==(const LoanerFields&) const = default;
};

struct LoanerEntity : LoanerFields {
  // Lenient system keys: no "$id" reads as "", a missing or unreadable date as now.
  static LoanerEntity fromJson(const Json& map);
  // No history is written as null; "storeID" from the current store.
  Json toJson() const;

  bool operator==(const LoanerEntity&) const = default;
};

}  // namespace korvanto
