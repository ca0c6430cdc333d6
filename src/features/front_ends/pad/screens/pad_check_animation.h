#pragma once
// The check mark after a signature was sent: 300 by 300, played once over 3 s.
class QWidget;

namespace korvanto {

QWidget* makePadCheckAnimation(QWidget* parent);
void restartPadCheckAnimation(QWidget* animation);

}  // namespace korvanto
