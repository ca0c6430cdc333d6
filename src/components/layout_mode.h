#pragma once
// The mobile layout: chosen once at start when the window is narrower than 600, read
// by components when they are built (icons instead of button texts, cards instead of
// tables, desktop-only actions hidden).
namespace korvanto {

bool mobileMode();
// GUI thread; components built before the change keep their layout.
void setMobileMode(bool mobile);

inline constexpr int kMobileWidth = 600;

}  // namespace korvanto
