#pragma once
// Paging of the record lists: pages of 25, and where a requested page starts.
#include <optional>

namespace korvanto {

inline constexpr long long kListPageSize = 25;

// The offset a list loads for a requested one, given the total of the previous
// answer: a negative offset starts at 0; one beyond that total and at least a page
// long is pulled back by one page (a record was deleted from the last page); any
// other is kept, an empty page included. pulledBack tells when that happened.
inline long long clampPageOffset(std::optional<long long> requested, long long previousTotal,
                                 bool* pulledBack = nullptr) {
  const long long offset = requested.value_or(0);
  if (pulledBack) *pulledBack = false;
  if (offset < 0) return 0;
  if (offset > previousTotal && offset >= kListPageSize) {
    if (pulledBack) *pulledBack = true;
    return offset - kListPageSize;
  }
  return offset;
}

}  // namespace korvanto
