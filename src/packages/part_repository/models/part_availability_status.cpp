#include "packages/part_repository/models/part_availability_status.h"

namespace korvanto {

PartAvailabilityStatus partAvailabilityStatusAt(long long index) {
  if (index < 0 || index > 2) throw TypeError("Unbekannter Lagerstatus: " + std::to_string(index));
  return static_cast<PartAvailabilityStatus>(index);
}

PartAvailabilityStatus partAvailabilityFor(long long availableCount, long long warnAt) {
  if (availableCount <= 0) return PartAvailabilityStatus::notAvailable;
  if (availableCount > warnAt) return PartAvailabilityStatus::available;
  return PartAvailabilityStatus::warning;
}

}  // namespace korvanto
