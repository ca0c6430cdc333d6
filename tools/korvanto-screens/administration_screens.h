#pragma once
// The administration pages: CSV import (before a file is chosen and with a file's
// columns assigned), local settings, support.
#include <QSize>
#include <QString>
#include <functional>

#include "demo_shop.h"

class QWidget;

namespace korvanto::screens {

void renderAdministrationScreens(DemoShop& shop, const QSize& size,
                            const std::function<void(QWidget*, const QString&)>& save);

}  // namespace korvanto::screens
