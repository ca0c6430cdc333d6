#pragma once
// The cost-estimate dialogs of the job editor: a new estimate, one being edited (also
// with a price that does not read), an answered one, the status question, and the
// lists of a job's estimates and invoices.
#include <QSize>
#include <QString>
#include <functional>

#include "demo_shop.h"

class QWidget;

namespace korvanto::screens {

void renderKvaDialogScreens(DemoShop& shop, const QSize& size,
                            const std::function<void(QWidget*, const QString&)>& save);

}  // namespace korvanto::screens
