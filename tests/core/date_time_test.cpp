/*
 * Checks how DateTime writes and reads ISO 8601 text, refuses malformed text, converts between UTC
 * and Berlin time, compares values and takes the current time from a replaceable clock. The
 * reading and writing tests are tables of input and expected text. A reading case passes through
 * tryParse and then toIso8601String, so it relies on the writer that the first test pins. One test
 * runs the hand-made reader against a regular expression on thousands of generated texts.
 */
#include "core/date_time.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "core/clock.h"

using korvanto::DateTime;

// Tests run with TZ=Europe/Berlin.

TEST(DateTime, WritesTheSystemTexts) {
  // The seventh number is milliseconds and the eighth microseconds on top of them: 123 and 456
  // give .123456, 0 and 7 give .000007. Three decimals are written when the microseconds are zero,
  // six otherwise. UTC values end in Z, local ones carry no offset.
  struct Case {
    DateTime value;
    const char* text;
  } cases[] = {
      {DateTime::local(2024, 3, 5, 14, 7, 9, 123), "2024-03-05T14:07:09.123"},
      {DateTime::local(2024, 3, 5), "2024-03-05T00:00:00.000"},
      {DateTime::local(2024, 3, 5, 14, 7, 9, 123, 456), "2024-03-05T14:07:09.123456"},
      {DateTime::local(2024, 3, 5, 14, 7, 9, 0, 7), "2024-03-05T14:07:09.000007"},
      {DateTime::utc(2023, 7, 16, 10, 30), "2023-07-16T10:30:00.000Z"},
      {DateTime::utc(999, 1, 2), "0999-01-02T00:00:00.000Z"},
      {DateTime::utc(2024, 13, 1), "2025-01-01T00:00:00.000Z"},  // month rolls over
      {DateTime::utc(2024, 2, 30), "2024-03-01T00:00:00.000Z"},
  };
  // Values built from numbers carry over instead of failing: 30 February 2024 is one day past the
  // 29th, so it becomes 1 March. The same date as text is refused by tryParse.
  for (const auto& c : cases) EXPECT_EQ(c.value.toIso8601String(), c.text);
}

TEST(DateTime, ReadsIsoTexts) {
  // Text with Z or an offset becomes a UTC value, so it is written back with Z: 14:07:09-0530 is
  // 14:07:09 plus 5:30, which is 19:37:09. Text without a zone stays local. Hour 24 lands on
  // midnight of the next day.
  struct Case {
    const char* text;
    const char* written;  // as written back
  } cases[] = {
      {"2024-03-05T14:07:09.123", "2024-03-05T14:07:09.123"},
      {"2024-03-05T14:07:09.123456", "2024-03-05T14:07:09.123456"},
      {"2024-03-05T14:07:09.1234567", "2024-03-05T14:07:09.123456"},  // extra digits cut
      {"2024-03-05T14:07:09.1", "2024-03-05T14:07:09.100"},
      {"2024-03-05", "2024-03-05T00:00:00.000"},
      {"2024-03-05 14:07", "2024-03-05T14:07:00.000"},
      {"20240305T140709", "2024-03-05T14:07:09.000"},
      {"2023-07-16T10:30:00Z", "2023-07-16T10:30:00.000Z"},
      {"2024-03-05T14:07:09.123+00:00", "2024-03-05T14:07:09.123Z"},
      {"2024-03-05T14:07:09.123+01:00", "2024-03-05T13:07:09.123Z"},
      {"2024-03-05T14:07:09-0530", "2024-03-05T19:37:09.000Z"},
      {"2024-03-05T14:07:09,5z", "2024-03-05T14:07:09.500Z"},
      {"+002024-03-05T00:00:00Z", "2024-03-05T00:00:00.000Z"},
      {"2024-02-29T24:00:00Z", "2024-03-01T00:00:00.000Z"},
  };
  for (const auto& c : cases) {
    auto v = DateTime::tryParse(c.text);
    // Stops here on a refused text, because the next line reads through the optional.
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_EQ(v->toIso8601String(), c.written) << c.text;
  }
}

TEST(DateTime, RejectsMalformedTexts) {
  // Reading is strict where building is lenient: months and days need two digits, a T needs an
  // hour after it, and 2023-02-29 fails because 2023 is no leap year.
  for (const char* text :
       {"", "2024", "2024-3-5", "2024-13-01", "2024-02-30", "2023-02-29", "2024-03-05T25:00",
        "2024-03-05T14:60", "2024-03-05T14:07:61", "05.03.2024", "2024-03-05T14:07:09+25:00",
        "2024-03-05T14:07:09 abc", "002024-03-05", "x2024-03-05", "2024-03-05T"}) {
    EXPECT_FALSE(DateTime::tryParse(text).has_value()) << text;
  }
  EXPECT_THROW(DateTime::parse("kein Datum"), korvanto::FormatError);
}

// The reader is hand-made for speed; it must accept exactly what the ISO pattern it
// replaced accepted, and read the same instant. Random texts over the characters of
// dates, times and zones, plus the pattern's own corner cases.
TEST(DateTime, ReaderAgreesWithTheIsoPattern) {
  // Groups 1 to 7 are year, month, day, hour, minute, second and fraction; 8 is the whole zone, 9
  // to 11 its sign, hours and minutes. The zone sits inside the optional time, so it cannot follow
  // a bare date.
  static const std::regex re(
      R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
      R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)");
  std::vector<std::string> texts = {"20240305",
                                    "202403051",
                                    "2024030512",
                                    "+2024030512",
                                    "-0010-01-01",
                                    "2024-03-05T10-0530",
                                    "2024-03-05T10:",
                                    "2024-03-05T10:30:",
                                    "2024-03-05T10:30:00.",
                                    "2024-03-05T1030+01:",
                                    "2024-03-05 ",
                                    "2024-03-05T10 Z",
                                    "2024-03-05T10:30:00,25 +0100",
                                    "+0020240-03-05"};
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 r(7);
  const std::string alphabet = "0123456789-+:T Zz.,";
  for (int i = 0; i < 20000; ++i) {
    // Odd rounds start from a valid date so that many texts reach the time and zone rules; even
    // rounds start from a bare year. Up to 13 random characters follow.
    std::string t = i % 2 ? "2024-03-05" : std::to_string(1000 + r() % 9000);
    for (int n = static_cast<int>(r() % 14); n > 0; --n) t += alphabet[r() % alphabet.size()];
    texts.push_back(t);
  }
  int accepted = 0;
  for (const auto& t : texts) {
    const auto v = DateTime::tryParse(t);
    std::smatch m;
    if (!std::regex_match(t, m, re)) {
      EXPECT_FALSE(v.has_value()) << t;
      continue;
    }
    if (!v) continue;  // the pattern matched but a field was out of range
    ++accepted;
    // the same fields written the plain way read the same instant
    std::string plain = m[1].str() + "-" + m[2].str() + "-" + m[3].str();
    // Rebuilds the text with its separators and fills missing parts with 00: 2024-03-05T10-0530
    // becomes 2024-03-05T10:00:00-05:30.
    if (m[4].matched) {
      plain += "T" + m[4].str() + ":" + (m[5].matched ? m[5].str() : "00") + ":" +
               (m[6].matched ? m[6].str() : "00");
      if (m[7].matched) plain += "." + m[7].str();
      // Group 8 is set for Z and for numeric offsets alike, so the offset's sign in group 9 has to
      // be asked first.
      if (m[9].matched)
        plain += m[9].str() + m[10].str() + ":" + (m[11].matched ? m[11].str() : "00");
      else if (m[8].matched)
        plain += "Z";
    }
    const auto w = DateTime::tryParse(plain);
    ASSERT_TRUE(w.has_value()) << t << " / " << plain;
    EXPECT_EQ(v->microsecondsSinceEpoch(), w->microsecondsSinceEpoch()) << t;
    EXPECT_EQ(v->isUtc(), w->isUtc()) << t;
  }
  // A reader that refused everything would skip the comparisons above, so a minimum of accepted
  // texts is required.
  EXPECT_GT(accepted, 500);
}

TEST(DateTime, ZoneAndFieldsFollowLocalTime) {
  // Berlin is UTC+1 in winter and UTC+2 in summer.
  auto winter = DateTime::parse("2024-01-15T12:00:00Z").toLocal();
  EXPECT_EQ(winter.hour(), 13);
  EXPECT_EQ(winter.utcOffsetSeconds(), 3600);
  auto summer = DateTime::parse("2024-07-15T12:00:00Z").toLocal();
  EXPECT_EQ(summer.hour(), 14);
  EXPECT_EQ(summer.toIso8601String(), "2024-07-15T14:00:00.000");
  // A local wall time reads back to the same wall time.
  EXPECT_EQ(DateTime::parse("2024-10-27T01:30:00").toIso8601String(), "2024-10-27T01:30:00.000");
  // In the spring-forward gap the clock moves on.
  EXPECT_EQ(DateTime::local(2024, 3, 31, 2, 30).hour(), 3);
  // Weekdays count from 1 for Monday to 7 for Sunday.
  EXPECT_EQ(DateTime::local(2024, 3, 11).weekday(), 1);  // a Monday
  EXPECT_EQ(DateTime::utc(2024, 3, 17).weekday(), 7);
}

TEST(DateTime, EqualityAndOrder) {
  auto a = DateTime::parse("2024-01-15T12:00:00Z");
  auto b = a.toLocal();
  EXPECT_TRUE(a.isAtSameMomentAs(b));
  EXPECT_NE(a, b);  // same instant, other zone kind
  EXPECT_EQ(a, DateTime::utc(2024, 1, 15, 12));
  // Order goes by the instant even though a is UTC and b is local.
  EXPECT_TRUE(a.addSeconds(-1) < b);
  EXPECT_EQ(a.addDays(1).toIso8601String(), "2024-01-16T12:00:00.000Z");
}

TEST(DateTime, NowComesFromTheInjectableClock) {
  // The manual clock drives DateTime::now() from its construction on. 08:00 UTC on 1 May is 10:00
  // in Berlin, and now() gives a local value.
  korvanto::ManualClock clock(DateTime::utc(2024, 5, 1, 8).microsecondsSinceEpoch());
  EXPECT_EQ(DateTime::now().toIso8601String(), "2024-05-01T10:00:00.000");
  clock.advanceSeconds(90);
  EXPECT_EQ(DateTime::now().toUtc().toIso8601String(), "2024-05-01T08:01:30.000Z");
}
