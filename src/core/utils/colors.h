#pragma once
#include <cstdint>

namespace korvanto {

// Colours are 32-bit ARGB values.
std::uint32_t darkenColor(std::uint32_t argb, double factor);
std::uint32_t lightenColor(std::uint32_t argb, double factor);

// Column count of the settings grids for a window width.
int getGridWidth(int windowWidth);

}  // namespace korvanto
