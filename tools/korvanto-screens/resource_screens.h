#pragma once
// The workshop resources: the five lists, their editors, the force-free dialog and the
// date dialog, on a demo shop with branches, places, loaners and contracts.
#include <QSize>
#include <QString>
#include <functional>

class QWidget;

namespace korvanto::screens {

struct DemoShop;

void renderResourceScreens(DemoShop& shop, const QSize& size, bool mobile,
                           const std::function<void(QWidget*, const QString&)>& save);

}  // namespace korvanto::screens
