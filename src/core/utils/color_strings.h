#pragma once
// Colour texts of stored records. Colours are 32-bit ARGB values.
#include <cstdint>
#include <string>

namespace korvanto {

// "Color.fromARGB(255, 64, 66, 226)": the form of the shop's two colours.
std::string colorToString(std::uint32_t argb);
// Finds the first "Color.fromARGB(a, r, g, b)" anywhere in the text (one comma and
// one blank between the numbers); each number is taken modulo 256. Throws TypeError
// when there is none.
std::uint32_t parseColor(const std::string& text);

// Lower-case hexadecimal without leading zeros: the form of status and offer colours.
std::string colorToHex(std::uint32_t argb);
// The whole text as a hexadecimal number (either case) of at most 32 bits; throws
// TypeError for anything else.
std::uint32_t stringToColor(const std::string& text);

}  // namespace korvanto
