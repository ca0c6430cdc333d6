#pragma once
// The repair price of one fault for one device model.
#include <optional>
#include <string>

#include "core/json.h"

namespace korvanto {

struct ErrorPrice {
  std::string error;                  // id of the fault document
  std::optional<double> repairPrice;  // euros
  bool enabled = false;               // the fault is offered for this model

  // "error" may also hold the JSON text of a whole fault document (older stored
  // form); its id is taken then. "enabled" is required.
  static ErrorPrice fromJson(const Json& map);
  // "error", "repairPrice" (null when none), "enabled".
  Json toJson() const;

  bool operator==(const ErrorPrice&) const = default;
};

}  // namespace korvanto
