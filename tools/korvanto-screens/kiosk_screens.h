#pragma once
// The self check-in kiosk: the start page (local with its PIN card, online), every step,
// the summary panel, the failure step and the five dialogs.
#include <QSize>
#include <QString>
#include <functional>

#include "demo_shop.h"

class QWidget;

namespace korvanto::screens {

void renderKioskScreens(DemoShop& shop, const QSize& size, bool mobile,
                        const std::function<void(QWidget*, const QString&)>& save);

}  // namespace korvanto::screens
