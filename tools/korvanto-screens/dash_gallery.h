#pragma once
// The dashboard, the migration dialog, the release notes and the game, on the demo
// shop with a store document, workers and a year of statistics.
#include <QSize>
#include <QString>
#include <functional>

#include "demo_shop.h"

class QWidget;

namespace korvanto::screens {

// save(widget, name) writes one picture; every page is laid out at size.
void renderDashGallery(DemoShop& shop, const QSize& size, bool narrow,
                       const std::function<void(QWidget*, const QString&)>& save);

}  // namespace korvanto::screens
