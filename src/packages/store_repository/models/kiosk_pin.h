#pragma once
// The one rule for the shop's kiosk PIN: every way out of a kiosk, the self-registration
// and the signature pad takes digits only, so a PIN must be digits, at least four.
#include <optional>
#include <string>

namespace korvanto {

inline constexpr std::size_t kKioskPinMinDigits = 4;

// Why the PIN cannot be typed at the exits ("" is missing); none when it can.
std::optional<std::string> kioskPinProblem(const std::string& pin);
inline bool kioskPinTypable(const std::string& pin) { return !kioskPinProblem(pin); }

}  // namespace korvanto
