#pragma once
// The used-parts dialog of a job (with its device question and product search) and the
// price finder of the job list.
#include <QSize>
#include <QString>
#include <functional>

#include "demo_shop.h"

class QWidget;

namespace korvanto::screens {

void renderPartPriceScreens(DemoShop& shop, const QSize& size, bool mobile,
                            const std::function<void(QWidget*, const QString&)>& save);

}  // namespace korvanto::screens
