#pragma once
// A fault of the shop's catalogue (a kind of damage a job can list), as stored.
#include <string>

#include "core/date_time.h"
#include "core/json.h"

namespace korvanto {

struct ErrorFields {
  long long index = 0;
  std::string name;
  long long timesUsed = 0;  // how many jobs list the fault
  std::string id;
  DateTime updatedAt;
  DateTime createdAt;

  bool operator==(const ErrorFields&) const = default;
};

struct ErrorJsonOptions {
  bool includeId = false;       // adds "$id" last
  bool ommitTimesUsed = false;  // leaves out "timesUsed"
};

struct ErrorEntity : ErrorFields {
  // "index", "name" and "$id" are required; "timesUsed" is 0 when missing; a missing
  // or unreadable date gives the current local time.
  static ErrorEntity fromJson(const Json& map);
  // "index", "name", "storeID", ["timesUsed"], ["$id"].
  Json toJson(ErrorJsonOptions options = {}) const;
  // The text a job keeps per fault and the job search looks for: the compact JSON
  // of index, name, storeID and $id, exactly in this order.
  std::string toJobText() const;

  bool operator==(const ErrorEntity&) const = default;
};

}  // namespace korvanto
