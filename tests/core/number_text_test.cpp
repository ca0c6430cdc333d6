/*
 * Checks how doubles become text and how text becomes numbers again: fixed decimals, euro amounts,
 * the shortest round-trip form, all-decimals text for quantities, and the parsing of decimals and
 * integers. Rounding works on the exact binary value of the double, which explains results that
 * look one cent off. The two directions meet where allDecimals output is read back by
 * parseDecimal.
 */
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <clocale>

namespace num = korvanto::num;

TEST(NumberText, FixedRoundsHalfAwayFromZeroOnTheExactValue) {
  // 1.005 is stored slightly below itself, so it rounds down to 1.00, while 8.345 is stored
  // slightly above and gives 8.35. 0.125 is exact in binary, a real tie, and moves away from zero
  // to 0.13. A negative value that rounds to zero loses its minus sign.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "0.00"},
      {1, "1.00"},
      {0.125, "0.13"},
      {0.375, "0.38"},
      {-0.125, "-0.13"},
      {2.5, "2.50"},
      {1.005, "1.00"},
      {1.015, "1.01"},
      {1.025, "1.02"},
      {0.615, "0.61"},
      {10.235, "10.23"},
      {99.995, "100.00"},
      {-0.001, "0.00"},
      {1234567.891, "1234567.89"},
      {0.1 + 0.2, "0.30"},
      {19.99 * 3, "59.97"},
      {-2.675, "-2.67"},
      {8.345, "8.35"},
      {1e21, "1000000000000000000000.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(num::fixed(c.value), c.text) << c.value;
  EXPECT_EQ(num::fixed(2.5, 0), "3");
  EXPECT_EQ(num::fixed(-2.5, 0), "-3");
  EXPECT_EQ(num::fixed(0.5, 0), "1");
  // 1.0625 is exact in binary, so three decimals meet a real tie and give 1.063.
  EXPECT_EQ(num::fixed(1.0625, 3), "1.063");
}

TEST(NumberText, MoneyUsesADecimalCommaWhateverTheCLocale) {
  std::setlocale(LC_ALL, "de_DE.UTF-8");  // may not exist; must not matter either way
  EXPECT_EQ(num::decimalComma(1234.5), "1234,50");
  EXPECT_EQ(num::money(19.995), "20,00 €");
  EXPECT_EQ(num::money(-3.1), "-3,10 €");
  EXPECT_EQ(num::money(0), "0,00 €");
  // The C locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_ALL, "C");
}

TEST(NumberText, ShortestRoundTripText) {
  // Whole numbers keep a ".0". The exponent form begins at 1e21 and below 0.000001, so 1e20 is
  // written out and 1e-7 is not.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {5, "5.0"},
      {0.1, "0.1"},
      {-0.5, "-0.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e21, "1e+21"},
      {1.5e21, "1.5e+21"},
      {1e20, "100000000000000000000.0"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {0.000001, "0.000001"},
      {123.456, "123.456"},
      {0, "0.0"},
      {19.99, "19.99"},
  };
  for (const auto& c : cases) EXPECT_EQ(num::shortest(c.value), c.text);
}

// Quantities and unit prices print every decimal they were given, never binary noise.
TEST(NumberText, AllDecimalsAndQuantities) {
  // Digits stop at the 15 a double surely holds: 20 / 1.19 prints 16,8067226890756, and 0.1 + 0.2
  // prints 0,30. The two functions differ for whole values only.
  struct Case {
    double value;
    const char* all;       // at least two decimals
    const char* quantity;  // whole ones without
  } cases[] = {
      {0.333, "0,333", "0,333"},
      {1.5, "1,50", "1,50"},
      {2, "2,00", "2"},
      {0, "0,00", "0"},
      {-0.0, "0,00", "0"},
      {19.99, "19,99", "19,99"},
      {-3.125, "-3,125", "-3,125"},
      {0.1 + 0.2, "0,30", "0,30"},
      {1.005, "1,005", "1,005"},
      {2.0000000000000004, "2,00", "2"},
      {1234567.891, "1234567,891", "1234567,891"},
      {1e20, "100000000000000000000,00", "100000000000000000000"},
      {1e-7, "0,0000001", "0,0000001"},
      {20 / 1.19, "16,8067226890756", "16,8067226890756"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(num::allDecimals(c.value), c.all) << c.value;
    EXPECT_EQ(num::quantity(c.value), c.quantity) << c.value;
  }
  // The second argument is the least number of decimals, so 0 drops the padding of 2,50.
  EXPECT_EQ(num::allDecimals(2.5, 0), "2,5");
  EXPECT_EQ(num::moneyAllDecimals(50), "50,00 €");
  EXPECT_EQ(num::moneyAllDecimals(0.333), "0,333 €");
  // What it prints reads back as the value (to a double's sure precision).
  for (double v : {0.333, 19.99, 1.005, 123456.789012, 0.000123})
    EXPECT_EQ(num::parseDecimal(num::allDecimals(v)), v) << v;
}

TEST(NumberText, ParsesDecimalsAndIntegers) {
  EXPECT_EQ(num::parseDecimal("12,5"), 12.5);
  EXPECT_EQ(num::parseDecimal(" 12.50 "), 12.5);
  EXPECT_EQ(num::parseDecimal("-3"), -3.0);
  EXPECT_EQ(num::parseDecimal("+3"), 3.0);
  // thousands grouped by the other separator before the decimal one
  const std::pair<const char*, double> grouped[] = {
      {"1.234,50", 1234.5}, {"1,234.50", 1234.5}, {"12.345.678,9", 12345678.9},
      {"-1.234,5", -1234.5}, {"+1.000,00", 1000.0}};
  for (const auto& [text, value] : grouped) EXPECT_EQ(num::parseDecimal(text), value) << text;
  // Groups need three digits: 1.23,4 has a group of two, and 1234.567,8 has four digits before its
  // first dot. A repeated separator with no other one after it is refused too.
  for (const char* bad : {"", "abc", "1.2.3", "1,2,3", "1e5", "12 €", "nan", "--1", "1.23,4",
                          "1234.567,8", ".123,4", "1.2345,6", "1,234,5", "1.234.5"})
    EXPECT_FALSE(num::parseDecimal(bad).has_value()) << bad;
  EXPECT_EQ(num::parseInteger("120001"), 120001);
  EXPECT_FALSE(num::parseInteger("12.0").has_value());
  // Twenty nines do not fit 64 bits; the result is empty, not a clamped number.
  EXPECT_FALSE(num::parseInteger("99999999999999999999").has_value());
  EXPECT_EQ(num::round(2.675), 2.67);
  EXPECT_EQ(num::round(0.125), 0.13);
}
