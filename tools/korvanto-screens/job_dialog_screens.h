#pragma once
// The job editor's tracking, loaner, hand-over, partner-estimate and repair-price
// dialogs over a demo job.
#include <QSize>
#include <QString>
#include <functional>

#include "demo_shop.h"

class QWidget;

namespace korvanto::screens {

void renderJobDialogScreens(DemoShop& shop, const QSize& size, bool mobile,
                            const std::function<void(QWidget*, const QString&)>& save);

}  // namespace korvanto::screens
