#pragma once
#include <string>

namespace korvanto {

// Two-digit day, month or time part: 5 -> "05", 12 -> "12".
std::string pZ(long long n);

// dd.mm.yyyy of a date's own calendar fields.
class DateTime;
std::string dateText(const DateTime& date);

}  // namespace korvanto
