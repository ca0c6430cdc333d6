#pragma once
// The CSV import page: before a file is chosen and with a file's columns assigned.
#include <QSize>
#include <QString>
#include <functional>

#include "demo_shop.h"

class QWidget;

namespace korvanto::screens {

void renderCsvImportScreens(DemoShop& shop, const QSize& size,
                            const std::function<void(QWidget*, const QString&)>& save);

}  // namespace korvanto::screens
