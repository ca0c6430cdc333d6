/*
 * Shifts the three colour channels by a factor, with rounding and clamping in one shared helper,
 * and derives a column count from a width.
 */
#include "core/utils/colors.h"

#include <algorithm>
#include <cmath>

namespace korvanto {
namespace {

std::uint32_t channel(double v) {
  return static_cast<std::uint32_t>(std::clamp<long>(std::lround(v), 0, 255));
}

template <class F>
std::uint32_t mapChannels(std::uint32_t argb, F f) {
  // Alpha passes through unchanged; f sees only red, green and blue.
  const std::uint32_t a = argb >> 24;
  const std::uint32_t r = channel(f((argb >> 16) & 0xff));
  const std::uint32_t g = channel(f((argb >> 8) & 0xff));
  const std::uint32_t b = channel(f(argb & 0xff));
  return (a << 24) | (r << 16) | (g << 8) | b;
}

}  // namespace

std::uint32_t darkenColor(std::uint32_t argb, double factor) {
  return mapChannels(argb, [factor](std::uint32_t c) { return c * factor; });
}

std::uint32_t lightenColor(std::uint32_t argb, double factor) {
  // Moves each channel by a share of its distance to 255: 55 with factor 0.5 gives 55 + 100 = 155.
  return mapChannels(argb, [factor](std::uint32_t c) { return c + (255.0 - c) * factor; });
}

int getGridWidth(int windowWidth) {
  // Whole columns of 530, at least one: 1059 gives 1, 1060 gives 2, 400 gives 1.
  return std::max(1, windowWidth / 530);
}

}  // namespace korvanto
