#pragma once
// The accounting service's pages: the sign-in return page in its three states and the
// first synchronisation (empty, customers and invoices compared, an import running).
#include <QSize>
#include <QString>
#include <functional>

class QWidget;

namespace korvanto::screens {

void renderFirstSyncScreens(const QSize& size,
                            const std::function<void(QWidget*, const QString&)>& save);

}  // namespace korvanto::screens
