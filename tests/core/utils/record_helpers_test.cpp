/*
 * Checks the clean-up that turns blank text into no value, and the conversions between 32-bit ARGB
 * colours and two text forms, Color.fromARGB(...) and bare hex. The colour readers throw TypeError
 * on text they cannot read instead of returning a default.
 */
#include <gtest/gtest.h>

#include "core/json.h"
#include "core/utils/check_if_empty.h"
#include "core/utils/color_strings.h"

using namespace korvanto;

TEST(CheckIfEmpty, TrimsKeepsTheLinesInsideAndGivesNothingForEmpty) {
  struct Case {
    std::optional<std::string> in;
    std::optional<std::string> out;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {" \n  \n ", std::nullopt},
      {"\r\n\t\r", std::nullopt},
      {" a\nb ", "a\nb"},
      {"Zeile 1: Punkt\nZeile 2: Punkt\n\nZeile 4", "Zeile 1: Punkt\nZeile 2: Punkt\n\nZeile 4"},
      {"\tnote\r\n", "note"},                      // trimming takes the CR at the end too
      {"eins\r\nzwei\rdrei", "eins\nzwei\ndrei"},  // one kind of line break is stored
      {"a b", "a b"},
  };
  // value_or keeps the failure message printable for the case without input.
  for (const auto& c : cases) EXPECT_EQ(checkIfEmpty(c.in), c.out) << c.in.value_or("<none>");
}

TEST(ColorStrings, ShopColourTextRoundTrips) {
  const std::uint32_t c = 0xff4042e2;  // 255, 64, 66, 226
  EXPECT_EQ(colorToString(c), "Color.fromARGB(255, 64, 66, 226)");
  EXPECT_EQ(parseColor(colorToString(c)), c);
  EXPECT_EQ(colorToString(0), "Color.fromARGB(0, 0, 0, 0)");
}

TEST(ColorStrings, ParseColorFindsThePatternAnywhereAndTakesChannelsModulo256) {
  EXPECT_EQ(parseColor("x Color(0xff4042e2) Color.fromARGB(255, 64, 66, 226) y"), 0xff4042e2u);
  // The first pattern is unfinished, so the search goes on to the second. 256 becomes 0 and 257
  // becomes 1.
  EXPECT_EQ(parseColor("Color.fromARGB(1, 2, 3 Color.fromARGB(256, 257, 0, 999999999999999999999)"),
            0x000100ffu);  // (10^21 - 1) mod 256 = 255
  // The blanks after the commas belong to the pattern, and a minus sign does not fit it.
  for (const char* bad : {"Color.fromARGB(255,64,66,226)", "Color.fromARGB(255, 64, 66)",
                          "Color.fromARGB(-1, 0, 0, 0)", "", "ff4042e2"})
    EXPECT_THROW(parseColor(bad), TypeError) << bad;
}

TEST(ColorStrings, HexColours) {
  // Short text gets no alpha filled in: it is read as a plain number, so the alpha byte is 0.
  EXPECT_EQ(stringToColor("ff00"), 0x0000ff00u);  // transparent green
  EXPECT_EQ(stringToColor("FF4042E2"), 0xff4042e2u);
  EXPECT_EQ(stringToColor("00000001"), 1u);
  EXPECT_EQ(colorToHex(0xff4042e2), "ff4042e2");
  EXPECT_EQ(colorToHex(0x0000ff00), "ff00");
  EXPECT_EQ(colorToHex(0), "0");
  // Nine digits exceed 32 bits; a prefix or leading blank is refused as well.
  for (const char* bad : {"", "xyz", "0x12", " ff", "1ffffffff"})
    EXPECT_THROW(stringToColor(bad), TypeError) << bad;
}
