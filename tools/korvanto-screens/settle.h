#pragma once
// Waiting for a picture: the screens get their states through the event loop, and
// animations run on timers.
#include <functional>

namespace korvanto::screens {

// Runs the event loop in steps of 10 ms until done() holds (at most `rounds` steps;
// none without done), then settleMs longer.
void settleScreens(const std::function<bool()>& done, int settleMs, int rounds = 500);

}  // namespace korvanto::screens
