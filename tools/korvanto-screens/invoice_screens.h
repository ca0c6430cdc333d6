#pragma once
// The invoice editor: a new invoice made from a job, a stored one with payments, a
// cancelled one, and its dialogs (line, serial id, payment, draft, cancellation).
#include <QSize>
#include <QString>
#include <functional>

#include "demo_shop.h"

class QWidget;

namespace korvanto::screens {

void renderInvoiceScreens(DemoShop& shop, const QSize& size, bool mobile,
                          const std::function<void(QWidget*, const QString&)>& save);

}  // namespace korvanto::screens
