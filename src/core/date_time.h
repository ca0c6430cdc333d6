#pragma once
// A point in time that remembers whether it is meant as UTC or as local time,
// written and read as the ISO-8601 texts the stored documents hold:
//   local: 2024-03-05T14:07:09.123        (microseconds appended when not zero)
//   UTC:   2024-03-05T14:07:09.123Z
// Reading accepts the usual ISO-8601 forms; a text with a zone gives a UTC value.
#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvanto {

class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DateTime {
 public:
  DateTime() = default;  // the epoch, UTC

  static DateTime fromMicrosecondsSinceEpoch(std::int64_t us, bool isUtc = false);
  static DateTime fromMillisecondsSinceEpoch(std::int64_t ms, bool isUtc = false);
  // Fields out of range roll over (month 13 is January of the next year).
  static DateTime local(int year, int month = 1, int day = 1, int hour = 0, int minute = 0,
                        int second = 0, int millisecond = 0, int microsecond = 0);
  static DateTime utc(int year, int month = 1, int day = 1, int hour = 0, int minute = 0,
                      int second = 0, int millisecond = 0, int microsecond = 0);
  static DateTime now();  // local, from the injectable clock

  static DateTime parse(std::string_view text);  // throws FormatError
  static std::optional<DateTime> tryParse(std::string_view text);

  std::string toIso8601String() const;

  std::int64_t microsecondsSinceEpoch() const { return us_; }
  std::int64_t millisecondsSinceEpoch() const;
  bool isUtc() const { return utc_; }
  DateTime toUtc() const { return fromMicrosecondsSinceEpoch(us_, true); }
  DateTime toLocal() const { return fromMicrosecondsSinceEpoch(us_, false); }

  // Calendar fields in the value's own zone (local or UTC).
  int year() const { return fields().year; }
  int month() const { return fields().month; }
  int day() const { return fields().day; }
  int hour() const { return fields().hour; }
  int minute() const { return fields().minute; }
  int second() const { return fields().second; }
  int millisecond() const { return fields().millisecond; }
  int microsecond() const { return fields().microsecond; }
  int weekday() const;  // 1 = Monday ... 7 = Sunday
  // Offset of the value's zone from UTC at this instant, in seconds (0 for UTC).
  int utcOffsetSeconds() const;

  DateTime addMicroseconds(std::int64_t us) const {
    return fromMicrosecondsSinceEpoch(us_ + us, utc_);
  }
  DateTime addSeconds(std::int64_t s) const { return addMicroseconds(s * 1'000'000); }
  DateTime addMinutes(std::int64_t m) const { return addSeconds(m * 60); }
  DateTime addHours(std::int64_t h) const { return addSeconds(h * 3600); }
  DateTime addDays(std::int64_t d) const { return addSeconds(d * 86400); }  // exact 24 h steps

  bool isBefore(const DateTime& o) const { return us_ < o.us_; }
  bool isAfter(const DateTime& o) const { return us_ > o.us_; }
  bool isAtSameMomentAs(const DateTime& o) const { return us_ == o.us_; }
  std::int64_t differenceMicros(const DateTime& o) const { return us_ - o.us_; }

  // Equal when the same instant in the same kind of zone.
  bool operator==(const DateTime& o) const = default;
  // Ordered by instant only.
  std::strong_ordering operator<=>(const DateTime& o) const { return us_ <=> o.us_; }

  struct Fields {
    int year, month, day, hour, minute, second, millisecond, microsecond;
  };
  Fields fields() const;

 private:
  DateTime(std::int64_t us, bool utc) : us_(us), utc_(utc) {}
  std::int64_t us_ = 0;
  bool utc_ = true;
};

// Calendar helpers shared with other modules.
std::int64_t daysFromCivil(int year, int month, int day);
int daysInMonth(int year, int month);

}  // namespace korvanto
