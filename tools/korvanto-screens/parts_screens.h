#pragma once
// The parts inventory: the product list, the delivery intake with its product form, the
// part details of a product and of a delivery note, and the product editor.
#include <QSize>
#include <QString>
#include <functional>

#include "demo_shop.h"

class QWidget;

namespace korvanto::screens {

void renderPartsScreens(DemoShop& shop, const QSize& size, bool mobile,
                        const std::function<void(QWidget*, const QString&)>& save);

}  // namespace korvanto::screens
