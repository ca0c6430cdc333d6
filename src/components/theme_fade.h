#pragma once
// A change of theme fades: each shown window is covered with a picture of its old look,
// which fades out over the new one.
#include <chrono>
#include <functional>

namespace korvanto {

inline constexpr std::chrono::milliseconds kThemeFade{200};

// Covers the shown windows, runs change (which restyles them), then fades the covers out.
void fadeThemeChange(const std::function<void()>& change);

}  // namespace korvanto
