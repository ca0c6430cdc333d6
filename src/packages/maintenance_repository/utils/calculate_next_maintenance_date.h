#pragma once
// Due dates of a maintenance contract: start + k whole 24-hour periods of the cycle
// (not calendar days, so a step across a daylight-saving change moves the clock
// time by an hour). The results keep the UTC or local kind of `start`.
#include "core/date_time.h"

namespace korvanto {

// The first start + k·cycle, k >= 1, that is not before `now`. A cycle of 0 days or
// less has no next step: the result is the later of start and now.
DateTime calculateNextMaintenanceDate(const DateTime& now, const DateTime& start,
                                      long long repeatTime);

// The last start + k·cycle, k >= 0, before the next due date (start itself while the
// first due date lies ahead). A cycle of 0 days or less gives start.
DateTime calculateLastMaintenanceDate(const DateTime& now, const DateTime& start,
                                      long long repeatTime);

}  // namespace korvanto
