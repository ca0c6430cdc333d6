#pragma once
// The job editor's secondary action tiles (new, stored, archived job; reduced colours)
// and the checklist page they open.
#include <QSize>
#include <QString>
#include <functional>

class QWidget;

namespace korvanto::screens {

void renderJobTileScreens(const QSize& size, bool mobile,
                          const std::function<void(QWidget*, const QString&)>& save);

}  // namespace korvanto::screens
