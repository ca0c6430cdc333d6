#pragma once
// The job form's suggestion fields of an open job: fault chips with prices, the
// repair-price cell, the notify and edit buttons, and an open suggestion list.
#include <QSize>
#include <QString>
#include <functional>

#include "demo_shop.h"

class QWidget;

namespace korvanto::screens {

void renderJobSearchScreens(DemoShop& shop, const QSize& size, bool mobile,
                            const std::function<void(QWidget*, const QString&)>& save);

}  // namespace korvanto::screens
