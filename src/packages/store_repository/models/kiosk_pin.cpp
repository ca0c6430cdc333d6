/*
 * Checks a kiosk PIN in a fixed order, emptiness, digits, then length, and gives the German text
 * of the first check that fails.
 */
#include "packages/store_repository/models/kiosk_pin.h"

#include <algorithm>

namespace korvanto {

std::optional<std::string> kioskPinProblem(const std::string& pin) {
  if (pin.empty()) return "Es ist keine Kiosk-PIN festgelegt";
  if (!std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return "Die PIN darf nur aus Ziffern bestehen";
  // "12a" never gets here: it is refused for its letter first.
  if (pin.size() < kKioskPinMinDigits)
    return "Die PIN muss mindestens " + std::to_string(kKioskPinMinDigits) + " Ziffern haben";
  return std::nullopt;
}

}  // namespace korvanto
