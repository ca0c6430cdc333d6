#pragma once
// Whether a dialog fits its window: the frame inside the window, and its close cross and
// buttons inside the frame (none pushed out at the right by a body wider than the frame).
// One line per problem, "" when it fits. Shared by the screens tool and the tests.
#include <QSize>
#include <QString>

class QWidget;

namespace korvanto::screens {

QString dialogFitProblems(QWidget* dialog, QSize window);

}  // namespace korvanto::screens
