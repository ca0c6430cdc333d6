#pragma once
// A branch (Filiale) of the shop, as stored.
#include <optional>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/json.h"

namespace korvanto {

struct BranchFields {
  long long number = 0;
  std::string name;
  std::string street;
  std::string plz;
  std::string city;
  std::string email;
  std::string telephoneNumber;
  std::optional<std::vector<std::string>> connectedWorkers;
  std::optional<std::string> branchLetter;  // file id of the letter paper
  std::string id;
  DateTime updatedAt;
  DateTime createdAt;

  bool operator==(const BranchFields&) const = default;
};

struct BranchEntity : BranchFields {
  // Every key but "connectedWorkers" and "branchLetter" is required, system keys included.
  static BranchEntity fromJson(const Json& map);
  // An empty letter-paper id is written as null; "storeID" from the current store.
  Json toJson() const;

  bool operator==(const BranchEntity&) const = default;
};

}  // namespace korvanto
