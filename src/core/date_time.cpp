#include "core/date_time.h"

#include <QDateTime>
#include <QTimeZone>
#include <charconv>
#include <cstdio>

#include "core/clock.h"

namespace korvanto {
namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

struct Civil {
  int year;
  int month;
  int day;
};

Civil civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// Wall-clock fields (any values) to microseconds as if they were UTC.
std::int64_t naiveMicros(int year, int month, int day, int hour, int minute, int second, int ms,
                         int us) {
  std::int64_t m0 = static_cast<std::int64_t>(month) - 1;
  std::int64_t y = year + floorDiv(m0, 12);
  int mo = static_cast<int>(m0 - floorDiv(m0, 12) * 12) + 1;
  std::int64_t days = daysFromCivil(static_cast<int>(y), mo, 1) + (day - 1);
  return days * kMicrosPerDay + static_cast<std::int64_t>(hour) * 3600 * kMicrosPerSecond +
         static_cast<std::int64_t>(minute) * 60 * kMicrosPerSecond +
         static_cast<std::int64_t>(second) * kMicrosPerSecond +
         static_cast<std::int64_t>(ms) * 1000 + us;
}

// Offset of local time from UTC at the given UTC instant, in seconds.
int localOffsetAt(std::int64_t utcMicros) {
  const qint64 ms = floorDiv(utcMicros, 1000);
  // The zone's rules are read once per thread: the C library's local time looks at the
  // zone file again on every call when TZ is not set, which made reading records with
  // many dates slow.
  thread_local const QTimeZone zone = QTimeZone::systemTimeZone();
  if (!zone.isValid()) return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).offsetFromUtc();
  return zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()));
}

// UTC instant of a local wall-clock time (naive micros). A time that occurs twice
// takes its first occurrence; a time inside a gap moves forward by the gap.
std::int64_t localToUtc(std::int64_t naive) {
  const int before = localOffsetAt(naive - kMicrosPerDay);
  const int after = localOffsetAt(naive + kMicrosPerDay);
  std::optional<std::int64_t> best;
  for (int off : {before, after}) {
    const std::int64_t c = naive - static_cast<std::int64_t>(off) * kMicrosPerSecond;
    if (localOffsetAt(c) == off && (!best || c < *best)) best = c;
  }
  if (best) return *best;
  return naive - static_cast<std::int64_t>(before) * kMicrosPerSecond;
}

std::string pad(long long v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*lld", width, v < 0 ? -v : v);
  return (v < 0 ? "-" : "") + std::string(buf);
}

}  // namespace

std::int64_t daysFromCivil(int year, int month, int day) {
  const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned mp = static_cast<unsigned>(month > 2 ? month - 3 : month + 9);
  const unsigned doy = (153 * mp + 2) / 5 + static_cast<unsigned>(day) - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2) {
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
  }
  return kDays[(month - 1) % 12];
}

DateTime DateTime::fromMicrosecondsSinceEpoch(std::int64_t us, bool isUtc) {
  return DateTime(us, isUtc);
}

DateTime DateTime::fromMillisecondsSinceEpoch(std::int64_t ms, bool isUtc) {
  return DateTime(ms * 1000, isUtc);
}

DateTime DateTime::local(int year, int month, int day, int hour, int minute, int second,
                         int millisecond, int microsecond) {
  return DateTime(
      localToUtc(naiveMicros(year, month, day, hour, minute, second, millisecond, microsecond)),
      false);
}

DateTime DateTime::utc(int year, int month, int day, int hour, int minute, int second,
                       int millisecond, int microsecond) {
  return DateTime(naiveMicros(year, month, day, hour, minute, second, millisecond, microsecond),
                  true);
}

DateTime DateTime::now() {
  return DateTime(nowMicros(), false);
}

std::int64_t DateTime::millisecondsSinceEpoch() const {
  return floorDiv(us_, 1000);
}

int DateTime::utcOffsetSeconds() const {
  return utc_ ? 0 : localOffsetAt(us_);
}

DateTime::Fields DateTime::fields() const {
  const std::int64_t wall = us_ + static_cast<std::int64_t>(utcOffsetSeconds()) * kMicrosPerSecond;
  const std::int64_t days = floorDiv(wall, kMicrosPerDay);
  std::int64_t rest = wall - days * kMicrosPerDay;
  const Civil c = civilFromDays(days);
  Fields f{};
  f.year = c.year;
  f.month = c.month;
  f.day = c.day;
  f.hour = static_cast<int>(rest / (3600 * kMicrosPerSecond));
  rest %= 3600 * kMicrosPerSecond;
  f.minute = static_cast<int>(rest / (60 * kMicrosPerSecond));
  rest %= 60 * kMicrosPerSecond;
  f.second = static_cast<int>(rest / kMicrosPerSecond);
  rest %= kMicrosPerSecond;
  f.millisecond = static_cast<int>(rest / 1000);
  f.microsecond = static_cast<int>(rest % 1000);
  return f;
}

int DateTime::weekday() const {
  const Fields f = fields();
  const std::int64_t days = daysFromCivil(f.year, f.month, f.day);
  // 1970-01-01 was a Thursday (4).
  return static_cast<int>(((days % 7) + 7 + 3) % 7) + 1;
}

std::string DateTime::toIso8601String() const {
  const Fields f = fields();
  std::string year = (f.year >= -9999 && f.year <= 9999)
                         ? pad(f.year, 4)
                         : (f.year < 0 ? "-" : "+") + pad(f.year < 0 ? -f.year : f.year, 6);
  std::string out = year + "-" + pad(f.month, 2) + "-" + pad(f.day, 2) + "T" + pad(f.hour, 2) +
                    ":" + pad(f.minute, 2) + ":" + pad(f.second, 2) + "." + pad(f.millisecond, 3);
  if (f.microsecond != 0) out += pad(f.microsecond, 3);
  if (utc_) out += "Z";
  return out;
}

namespace {
// The pieces of an ISO-8601 text, found the way the pattern
// ([+-]?\d{4,6})-?(\d\d)-?(\d\d)([ T](\d\d)(:?(\d\d)(:?(\d\d)([.,]\d+)?)?)?
// ( ?[zZ]| ?[-+]\d\d(:?\d\d)?)?)? finds them: the longest year first. Hand-made
// because a regular expression made reading records with many dates slow.
struct IsoPieces {
  std::string_view year, month, day, hour, minute, second, fraction, offsetHours, offsetMinutes;
  bool time = false, zone = false;
  char offsetSign = 0;
};

bool isDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

// Two digits at p.
bool twoDigits(std::string_view t, std::size_t p) {
  return p + 1 < t.size() && isDigit(t[p]) && isDigit(t[p + 1]);
}

// ":?" then two digits; false with p unchanged when the piece is not there. A colon
// without its digits fails the whole text (nothing after it may start with a colon).
bool colonPair(std::string_view t, std::size_t& p, std::string_view& out, bool& broken) {
  std::size_t q = p;
  if (q < t.size() && t[q] == ':') ++q;
  if (!twoDigits(t, q)) {
    if (q != p) broken = true;
    return false;
  }
  out = t.substr(q, 2);
  p = q + 2;
  return true;
}

bool matchRest(std::string_view t, std::size_t p, IsoPieces& r) {
  if (p < t.size() && t[p] == '-') ++p;
  if (!twoDigits(t, p)) return false;
  r.month = t.substr(p, 2);
  p += 2;
  if (p < t.size() && t[p] == '-') ++p;
  if (!twoDigits(t, p)) return false;
  r.day = t.substr(p, 2);
  p += 2;
  if (p == t.size()) return true;
  if (t[p] != ' ' && t[p] != 'T') return false;
  ++p;
  if (!twoDigits(t, p)) return false;
  r.time = true;
  r.hour = t.substr(p, 2);
  p += 2;
  bool broken = false;
  if (colonPair(t, p, r.minute, broken) && colonPair(t, p, r.second, broken) && p < t.size() &&
      (t[p] == '.' || t[p] == ',')) {
    std::size_t q = p + 1;
    while (q < t.size() && isDigit(t[q])) ++q;
    if (q == p + 1) return false;
    r.fraction = t.substr(p + 1, q - p - 1);
    p = q;
  }
  if (broken) return false;
  if (p == t.size()) return true;
  if (t[p] == ' ') ++p;
  if (p < t.size() && (t[p] == 'z' || t[p] == 'Z')) {
    r.zone = true;
    return p + 1 == t.size();
  }
  if (p >= t.size() || (t[p] != '+' && t[p] != '-') || !twoDigits(t, p + 1)) return false;
  r.zone = true;
  r.offsetSign = t[p];
  r.offsetHours = t.substr(p + 1, 2);
  p += 3;
  colonPair(t, p, r.offsetMinutes, broken);
  return !broken && p == t.size();
}

std::optional<IsoPieces> matchIso(std::string_view t) {
  std::size_t p = 0;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) p = 1;
  std::size_t digits = 0;
  while (p + digits < t.size() && isDigit(t[p + digits])) ++digits;
  for (std::size_t len = std::min<std::size_t>(digits, 6); len >= 4; --len) {
    IsoPieces r;
    if (matchRest(t, p + len, r)) {
      r.year = t.substr(0, p + len);
      return r;
    }
  }
  return std::nullopt;
}

int toInt(std::string_view s) {
  int v = 0;
  const char* b = s.data();
  if (!s.empty() && s[0] == '+') ++b;
  std::from_chars(b, s.data() + s.size(), v);
  return v;
}
}  // namespace

std::optional<DateTime> DateTime::tryParse(std::string_view text) {
  const auto m = matchIso(text);
  if (!m) return std::nullopt;
  const std::string_view yearText = m->year;
  // A six-digit year needs its sign; a signed year needs six digits.
  const bool signedYear = yearText[0] == '+' || yearText[0] == '-';
  const std::size_t digits = yearText.size() - (signedYear ? 1 : 0);
  if (digits != 4 && digits != 6) return std::nullopt;
  if (digits == 6 && !signedYear) return std::nullopt;
  int year = toInt(yearText);
  if (yearText[0] == '-') year = -toInt(yearText.substr(1));
  const int month = toInt(m->month);
  const int day = toInt(m->day);
  const int hour = m->time ? toInt(m->hour) : 0;
  const int minute = m->minute.empty() ? 0 : toInt(m->minute);
  const int second = m->second.empty() ? 0 : toInt(m->second);
  int ms = 0, us = 0;
  if (!m->fraction.empty()) {
    std::string frac(m->fraction.substr(0, 6));
    frac.append(6 - frac.size(), '0');
    ms = toInt(std::string_view(frac).substr(0, 3));
    us = toInt(std::string_view(frac).substr(3, 3));
  }
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return std::nullopt;
  // 24:00 is the end of the day, as ISO-8601 allows.
  if (hour > 24 || minute > 59 || second > 59) return std::nullopt;
  if (hour == 24 && (minute != 0 || second != 0 || ms != 0 || us != 0)) return std::nullopt;

  const std::int64_t naive = naiveMicros(year, month, day, hour, minute, second, ms, us);
  if (m->zone) {
    std::int64_t offset = 0;
    if (m->offsetSign) {
      const int oh = toInt(m->offsetHours);
      const int om = m->offsetMinutes.empty() ? 0 : toInt(m->offsetMinutes);
      if (oh > 23 || om > 59) return std::nullopt;
      offset = (static_cast<std::int64_t>(oh) * 3600 + om * 60) * kMicrosPerSecond;
      if (m->offsetSign == '-') offset = -offset;
    }
    return DateTime(naive - offset, true);
  }
  return DateTime(localToUtc(naive), false);
}

DateTime DateTime::parse(std::string_view text) {
  if (auto v = tryParse(text)) return *v;
  throw FormatError("Ungültiges Datum: " + std::string(text));
}

}  // namespace korvanto
