#pragma once
#include <optional>
#include <string>

#include "core/json.h"

namespace korvanto {

// One line of the intake and hand-back test checklist. The store keeps the
// template, each job a filled copy.
struct ChecklistItem {
  long long startValue = 0;  // result of the intake test
  long long endValue = 0;    // result of the hand-back test
  std::string name;
  std::string notes;

  // Compares by value.
  bool operator==(const ChecklistItem&) const = default;

  Json toJson() const;
  static ChecklistItem fromJson(const Json& map);
  // Only the name can change; the results and notes are always copied.
  ChecklistItem copyWith(const std::optional<std::string>& newName) const;
};

}  // namespace korvanto
