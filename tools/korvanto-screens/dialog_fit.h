#pragma once
// Whether what a picture shows fits: a dialog's frame inside the window, its close cross and
// every other button (the action row) in view or reachable by scrolling (none pushed out at
// the right by a body wider than its frame, none below a frame that cannot scroll); and, on
// pages and dialogs alike, every text whole: no label cut without an ellipsis, no button or
// check box whose words do not fit, no table header narrower than its title. One line per
// problem, "" when it fits. Shared by the screens tool and the tests.
#include <QSize>
#include <QString>

class QWidget;

namespace korvanto::screens {

QString dialogFitProblems(QWidget* dialog, QSize window);

// The texts under root (a page or a dialog) that do not fit their widgets.
QString textFitProblems(QWidget* root);

}  // namespace korvanto::screens
