#pragma once
// Stock state of a product, stored as its index.
#include <string>

#include "core/json.h"

namespace korvanto {

enum class PartAvailabilityStatus { available = 0, warning = 1, notAvailable = 2 };

// The state at a stored index; an index out of range fails the read with TypeError.
PartAvailabilityStatus partAvailabilityStatusAt(long long index);
inline long long indexOf(PartAvailabilityStatus s) {
  return static_cast<long long>(s);
}

// Not available at 0 free units or below, available above the warning level,
// else warning.
PartAvailabilityStatus partAvailabilityFor(long long availableCount, long long warnAt);

}  // namespace korvanto
