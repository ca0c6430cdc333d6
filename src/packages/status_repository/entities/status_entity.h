#pragma once
// A job status of the shop's catalogue, as stored.
#include <cstdint>
#include <optional>
#include <string>

#include "core/date_time.h"
#include "core/json.h"
#include "packages/status_repository/models/status_type.h"

namespace korvanto {

struct StatusFields {
  std::string name;
  long long index = 0;  // lowest: new jobs; highest: finished
  StatusType type = StatusType::defaultStatus;
  long long repeatTime = 3;            // follow-up after this many days
  std::optional<std::uint32_t> color;  // ARGB
  bool external = true;                // may be chosen by the partner workshop
  bool internal = true;                // may be chosen when taking in a job
  std::string emailText;
  bool notification = false;  // notify the customer when a job is saved with it
  std::string id;
  DateTime updatedAt;
  DateTime createdAt;

  bool operator==(const StatusFields&) const = default;
};

struct StatusEntity : StatusFields {
  // "name", "index" and the system keys are required; the rest have defaults.
  static StatusEntity fromJson(const Json& map);
  // "name", "index", "type", "repeatTime", "color" (hex or null), "external",
  // "internal", "emailText", "notification", "storeID".
  Json toJson() const;

  bool operator==(const StatusEntity&) const = default;
};

}  // namespace korvanto
