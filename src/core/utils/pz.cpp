/*
 * Pads numbers below ten with a zero; dateText uses this for day and month and leaves the year
 * unpadded.
 */
#include "core/utils/pz.h"

#include "core/date_time.h"

namespace korvanto {

std::string pZ(long long n) {
  return n < 10 ? "0" + std::to_string(n) : std::to_string(n);
}

std::string dateText(const DateTime& date) {
  const auto f = date.fields();
  return pZ(f.day) + "." + pZ(f.month) + "." + std::to_string(f.year);
}

}  // namespace korvanto
