#pragma once
// Waiting for a picture: the screens get their states through the event loop, and
// animations run on timers.
#include <functional>
#include <initializer_list>
#include <utility>

class QWidget;

namespace korvanto::screens {

// Runs the event loop in steps of 10 ms until done() holds (at most `rounds` steps;
// none without done), then settleMs longer.
void settleScreens(const std::function<bool()>& done, int settleMs, int rounds = 500);

// A form sent with mistakes: every text field of dialog named in `clear` is emptied,
// those in `typed` get their text, then the button named `press` is clicked and the
// validation messages settle. Nothing happens without that button.
void sendWithMistakes(QWidget* dialog, const char* press, std::initializer_list<const char*> clear,
                      std::initializer_list<std::pair<const char*, const char*>> typed = {});

}  // namespace korvanto::screens
