#pragma once
// The mobile layout: taken while the window is narrower than 600, read by components
// when they are built (icons instead of button texts, cards instead of tables,
// desktop-only actions hidden). The window follows its width live; components that can
// change their layout in place register with followMobileMode.
#include <functional>

class QObject;

namespace korvanto {

bool mobileMode();
// GUI thread. Tells the followers when the mode changes.
void setMobileMode(bool mobile);
// fn(mobile) runs after every change of the mode while owner lives. GUI thread.
void followMobileMode(QObject* owner, std::function<void(bool mobile)> fn);

inline constexpr int kMobileWidth = 600;
// The window goes no narrower: every page's phone layout shows whole at this width.
inline constexpr int kLeastWindowWidth = 480;

// The mode a window of this width takes.
inline bool mobileWidth(int width) {
  return width < kMobileWidth;
}

}  // namespace korvanto
