#pragma once
// The first-run wizard (every step, the chosen template cards and a stopped import) and
// the partner connections.
#include <QSize>
#include <QString>
#include <functional>

class QWidget;

namespace korvanto::screens {

void renderOnboardingScreens(const QSize& size,
                             const std::function<void(QWidget*, const QString&)>& save);

}  // namespace korvanto::screens
