#pragma once
// The customers: the list, the editor (new, stored, with its job history, kiosk), the
// accounting-service sync dialog with a comparison, and the kiosk with its PIN panel.
#include <QSize>
#include <QString>
#include <functional>

#include "demo_shop.h"

class QWidget;

namespace korvanto::screens {

void renderCustomerScreens(DemoShop& shop, const QSize& size, bool mobile,
                           const std::function<void(QWidget*, const QString&)>& save);

}  // namespace korvanto::screens
