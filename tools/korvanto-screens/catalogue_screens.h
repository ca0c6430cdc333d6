#pragma once
// The catalogues: statuses, handling types, faults and devices (list and editor, new
// and existing), the price cards in edit mode and the manufacturers' logo page.
#include <QSize>
#include <QString>
#include <functional>

#include "demo_shop.h"

class QWidget;

namespace korvanto::screens {

void renderCatalogueScreens(DemoShop& shop, const QSize& size, bool mobile,
                            const std::function<void(QWidget*, const QString&)>& save);

}  // namespace korvanto::screens
