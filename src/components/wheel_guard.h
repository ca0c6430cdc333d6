#pragma once
// The mouse wheel changes only the value of a control the user has put the focus on. Over
// a choice, a spin box, a date or a slider without the focus it scrolls the page, so that
// scrolling through a form never changes what it passes over.
class QApplication;

namespace korvanto {

// Installs the rule for the whole application; a second call changes nothing.
void installWheelGuard(QApplication& app);

}  // namespace korvanto
