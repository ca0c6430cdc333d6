#pragma once
#include <optional>
#include <string>

#include "core/json.h"
#include "packages/job_repository/models/delivery_target.h"

namespace korvanto {

// The hand-over of a job's device to a partner workshop.
struct DeliveryNote {
  DeliveryTarget target;
  std::string goal;                  // what the partner is to do
  std::string deliveryNoteFreetext;  // stored by the job under its own key

  // Compares by value.
  bool operator==(const DeliveryNote&) const = default;

  // Reads the current form (target as JSON text) and the older inline form.
  static DeliveryNote fromJson(const Json& map, std::string freetext);
  // {target: the target's JSON text with its id, goal}.
  Json toJson() const;
  DeliveryNote copyWith(const std::optional<DeliveryTarget>& newTarget) const;
};

}  // namespace korvanto
