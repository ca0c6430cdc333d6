#include <gtest/gtest.h>

#include "packages/maintenance_repository/utils/calculate_next_maintenance_date.h"

namespace korvanto {
namespace {

TEST(MaintenanceDates, WholeDayStepsFromStart) {
  const DateTime start = DateTime::local(2024, 1, 1, 9);
  struct Case {
    const char* what;
    DateTime now;
    long long cycle;
    DateTime next, last;
  } cases[] = {
      // 2024 has 366 days, so a 365-day cycle lands on the 31st of December
      {"leap year", DateTime::local(2024, 6, 1), 365, DateTime::local(2024, 12, 31, 9), start},
      {"due date equal to now ends the stepping", DateTime::local(2024, 1, 31, 9), 30,
       DateTime::local(2024, 1, 31, 9), start},
      {"start in the future", DateTime::local(2023, 6, 1), 30, DateTime::local(2024, 1, 31, 9),
       start},
      {"several cycles passed", DateTime::local(2024, 3, 1, 12), 30,
       DateTime::local(2024, 3, 31, 10), DateTime::local(2024, 3, 1, 9)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(calculateNextMaintenanceDate(c.now, start, c.cycle).toIso8601String(),
              c.next.toIso8601String())
        << c.what;
    EXPECT_EQ(calculateLastMaintenanceDate(c.now, start, c.cycle).toIso8601String(),
              c.last.toIso8601String())
        << c.what;
  }
}

TEST(MaintenanceDates, StepsAre24HoursAcrossDaylightSaving) {
  // Europe/Berlin switches to summer time on 2024-03-31: 30 × 24 h from noon of
  // 1 March is 13:00 on 31 March local time; back to winter time on 27 October.
  const DateTime start = DateTime::local(2024, 3, 1, 12);
  EXPECT_EQ(calculateNextMaintenanceDate(DateTime::local(2024, 3, 15), start, 30).toIso8601String(),
            "2024-03-31T13:00:00.000");
  const DateTime summer = DateTime::local(2024, 10, 1, 12);
  EXPECT_EQ(
      calculateNextMaintenanceDate(DateTime::local(2024, 10, 2), summer, 30).toIso8601String(),
      "2024-10-31T11:00:00.000");
  // UTC starts stay UTC
  const DateTime utcStart = DateTime::utc(2024, 3, 1);
  const DateTime next = calculateNextMaintenanceDate(DateTime::utc(2024, 3, 15), utcStart, 30);
  EXPECT_TRUE(next.isUtc());
  EXPECT_EQ(next.toIso8601String(), "2024-03-31T00:00:00.000Z");
}

TEST(MaintenanceDates, CyclesWithoutDaysEndAtOnce) {
  const DateTime start = DateTime::local(2020, 1, 1);
  const DateTime now = DateTime::local(2024, 5, 5);
  for (long long cycle : {0LL, -7LL}) {
    EXPECT_EQ(calculateNextMaintenanceDate(now, start, cycle), now) << cycle;
    EXPECT_EQ(calculateLastMaintenanceDate(now, start, cycle), start) << cycle;
    const DateTime future = DateTime::local(2030, 1, 1);
    EXPECT_EQ(calculateNextMaintenanceDate(now, future, cycle), future) << cycle;
  }
  // a one-day cycle from a start long ago needs no walk through every day
  const DateTime old = DateTime::utc(1, 1, 1);
  EXPECT_EQ(calculateNextMaintenanceDate(DateTime::utc(2024, 5, 5, 1), old, 1),
            DateTime::utc(2024, 5, 6));
}

}  // namespace
}  // namespace korvanto
