#pragma once
// The job list: a page of jobs in several statuses and branches, a selection, and the
// customer quick view.
#include <QSize>
#include <QString>
#include <functional>

#include "demo_shop.h"

class QWidget;

namespace korvanto::screens {

void renderJobScreens(DemoShop& shop, const QSize& size, bool mobile,
                      const std::function<void(QWidget*, const QString&)>& save);

}  // namespace korvanto::screens
