/*
 * Holds the program's version text and build number as compile-time constants.
 */
#pragma once

namespace korvanto {

inline constexpr const char* kAppVersion = "2.0.10";
inline constexpr int kAppBuildNumber = 202411030;

}  // namespace korvanto
