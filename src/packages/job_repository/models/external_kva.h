#pragma once
#include <optional>
#include <string>

#include "core/json.h"

namespace korvanto {

// A partner workshop's cost estimate for a job.
struct ExternalKVA {
  double price = 0;
  std::string description;
  std::string email;  // the partner's address
  std::optional<std::string> phonenNumber;
  std::optional<bool> accepted;  // none: not answered yet
  bool netto = true;
  std::string jobID;
  long long version = 0;
  std::string id;

  bool operator==(const ExternalKVA&) const = default;

  static ExternalKVA fromJson(const Json& map);
  // upload false (the default) adds "$id".
  Json toJson(bool upload = false) const;
  // Only the answer changes, always to the given value (none: not answered).
  ExternalKVA copyWith(std::optional<bool> newAccepted) const;
};

}  // namespace korvanto
