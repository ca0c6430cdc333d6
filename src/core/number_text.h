#pragma once
// Numbers as text, independent of the C locale.
#include <optional>
#include <string>
#include <string_view>

namespace korvanto::num {

// Rounds half away from zero on the exact binary value (0.125 -> 0.13, 1.005 -> 1.00).
std::string fixed(double value, int decimals = 2);
// fixed(value, 2) with a decimal comma: 1234.5 -> "1234,50".
std::string decimalComma(double value);
// decimalComma followed by " €".
std::string money(double value);
// Shortest text that reads back to the same double, always with a fraction or
// exponent: 5 -> "5.0", 0.1 -> "0.1", 1e21 -> "1e+21", 1e-7 -> "1e-7".
std::string shortest(double value);
// Every decimal the value has, at least minDecimals, with a decimal comma and never in
// exponent form: (0.333, 2) -> "0,333", (1.5, 2) -> "1,50", (2, 0) -> "2". The digits are
// the shortest that read back, cut to 15 significant ones, so a sum's binary noise
// (0.1 + 0.2) shows as "0,30" and never as "0,30000000000000004".
std::string allDecimals(double value, int minDecimals = 2);
// allDecimals followed by " €": 50 -> "50,00 €", 0.333 -> "0,333 €".
std::string moneyAllDecimals(double value);
// A quantity as counted: whole without decimals ("2"), else every decimal it has and at
// least two ("1,50", "0,333").
std::string quantity(double value);
// Rounds to the given decimals half away from zero, as fixed() does.
double round(double value, int decimals = 2);

// Reads a decimal written with "." or "," (one decimal separator; thousands may be
// grouped by the other kind before it: "1.234,50", "1,234.50"); blanks around are
// ignored. Nothing for anything else.
std::optional<double> parseDecimal(std::string_view text);
// Reads a whole number; nothing for anything else.
std::optional<long long> parseInteger(std::string_view text);

}  // namespace korvanto::num
