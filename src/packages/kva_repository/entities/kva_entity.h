#pragma once
// A cost estimate ("Kostenvoranschlag") of a job, as stored. A job may have several;
// the one with the highest version is current.
#include <optional>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/json.h"
#include "packages/kva_repository/models/optional_position.h"
#include "packages/status_repository/models/status_type.h"

namespace korvanto {

// One choice offered to the customer: one option, or two of which only one can be taken.
using OptionGroup = std::vector<OptionalPosition>;

struct KvaFields {
  std::string jobId;
  std::string customerId;
  std::string jobNumber;
  double kvaPrice = 0;  // the main price
  std::string kvaDescription;
  std::vector<OptionGroup> optionalPositions;
  bool kvaNetto = false;  // the price is shown as net price
  std::string status;     // name of the job status the estimate was given
  StatusType statusType = StatusType::defaultStatus;
  std::optional<std::string> declineReason;
  long long version = 0;
  std::optional<std::string> id;
  DateTime date;

  bool operator==(const KvaFields&) const = default;
};

struct KvaEntity : KvaFields {
  static KvaEntity fromJson(const Json& map);
  // The twelve stored keys; "optionalPositions" holds one JSON text per group.
  Json toJson() const;

  bool operator==(const KvaEntity&) const = default;
};

}  // namespace korvanto
