#pragma once
// Whether a dialog fits its window: the frame inside the window, its close cross and every
// other button (the action row) in view or reachable by scrolling:
// none pushed out at the right by a body wider than its frame, none below a frame that
// cannot scroll. One line per problem, "" when it fits. Shared by the screens tool and
// the tests.
#include <QSize>
#include <QString>

class QWidget;

namespace korvanto::screens {

QString dialogFitProblems(QWidget* dialog, QSize window);

}  // namespace korvanto::screens
