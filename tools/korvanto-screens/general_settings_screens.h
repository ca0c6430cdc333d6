#pragma once
// The general settings: the list, each page and the two dialogs, on the demo shop.
#include <QSize>
#include <QString>
#include <functional>

#include "demo_shop.h"

class QWidget;

namespace korvanto::screens {

void renderGeneralSettingsScreens(DemoShop& shop, const QSize& size, bool mobile,
                                  const std::function<void(QWidget*, const QString&)>& save);

}  // namespace korvanto::screens
