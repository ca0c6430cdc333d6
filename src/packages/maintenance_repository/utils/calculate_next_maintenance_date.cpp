/*
 * Finds the due dates on either side of now by counting whole cycles from the start. Both
 * functions take the same step count k from stepsToNext, so the last date lies one cycle before
 * the next one unless the range limit cuts in.
 */
#include "packages/maintenance_repository/utils/calculate_next_maintenance_date.h"

#include <cstdint>
#include <limits>

namespace korvanto {
namespace {

constexpr __int128 kDayMicros = 86'400'000'000;

// The arithmetic runs in 128 bits, and an out-of-range date ends at the nearest 64-bit limit
// instead of wrapping round.
std::int64_t saturate(__int128 v) {
  constexpr auto lo = std::numeric_limits<std::int64_t>::min();
  constexpr auto hi = std::numeric_limits<std::int64_t>::max();
  if (v < lo) return lo;
  if (v > hi) return hi;
  return static_cast<std::int64_t>(v);
}

// Number of steps k >= 1 to the first due date not before now, computed directly
// instead of stepping, so a long-past start with a short cycle costs nothing.
__int128 stepsToNext(const DateTime& now, const DateTime& start, __int128 step) {
  const __int128 gap =
      static_cast<__int128>(now.microsecondsSinceEpoch()) - start.microsecondsSinceEpoch();
  if (gap <= step) return 1;
  // Rounds up: a gap of 25 days with a 10-day cycle gives 3 steps, and a gap of exactly 20 days
  // gives 2.
  return (gap + step - 1) / step;
}

}  // namespace

DateTime calculateNextMaintenanceDate(const DateTime& now, const DateTime& start,
                                      long long repeatTime) {
  if (repeatTime <= 0) {
    const DateTime later = start.isBefore(now) ? now : start;
    return DateTime::fromMicrosecondsSinceEpoch(later.microsecondsSinceEpoch(), start.isUtc());
  }
  const __int128 step = kDayMicros * repeatTime;
  const __int128 next = start.microsecondsSinceEpoch() + stepsToNext(now, start, step) * step;
  return DateTime::fromMicrosecondsSinceEpoch(saturate(next), start.isUtc());
}

DateTime calculateLastMaintenanceDate(const DateTime& now, const DateTime& start,
                                      long long repeatTime) {
  if (repeatTime <= 0) return start;
  const __int128 step = kDayMicros * repeatTime;
  // With k = 3 and a 10-day cycle this is start + 20 days.
  const __int128 last = start.microsecondsSinceEpoch() + (stepsToNext(now, start, step) - 1) * step;
  return DateTime::fromMicrosecondsSinceEpoch(saturate(last), start.isUtc());
}

}  // namespace korvanto
