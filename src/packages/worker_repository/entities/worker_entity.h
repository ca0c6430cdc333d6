#pragma once
#include <string>

#include "core/date_time.h"
#include "core/json.h"

namespace korvanto {

// A staff account of the shop, as the user-management function lists it.
struct WorkerFields {
  std::string firstName;
  std::string lastName;
  std::string email;
  std::string storeID;
  bool admin = false;
  std::string id;  // the account id
  DateTime updatedAt;

  bool operator==(const WorkerFields&) const = default;
};

struct WorkerEntity : WorkerFields {
  // Every key is required; unlike other records the worker keeps its own storeID.
  static WorkerEntity fromJson(const Json& map);
  Json toJson() const;

  bool operator==(const WorkerEntity&) const = default;
};

}  // namespace korvanto
