#pragma once
#include <optional>
#include <string>

#include "core/json.h"

namespace korvanto {

// The marks of a test: passed, failed, not tested / not applicable.
inline constexpr long long kChecklistPassed = 0;
inline constexpr long long kChecklistFailed = 1;
inline constexpr long long kChecklistNotTested = 2;

// One line of the intake and hand-back test checklist. The store keeps the
// template, each job a filled copy.
struct ChecklistItem {
  // A criterion nobody has checked yet must not read as passed.
  long long startValue = kChecklistNotTested;  // result of the intake test
  long long endValue = kChecklistNotTested;    // result of the hand-back test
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
