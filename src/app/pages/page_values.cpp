#include "app/pages/page_values.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMetaObject>

#include "features/authentication/blocs/partner/partner_bloc.h"
#include "features/home/screens/home_content.h"

namespace korvanto {

std::optional<PartnerConnection> accountingConnection(const HomeContentContext& c) {
  if (!c.partner) return std::nullopt;
  const std::string useCase = PartnerConfiguration::lexoffice().useCase;
  for (const PartnerConnection& connection : c.partner->state().partnerConnections)
    if (connection.configuration.useCase == useCase) return connection;
  return std::nullopt;
}

BrowserOpener pageBrowser(std::function<void(const QUrl&)> open) {
  return [open = std::move(open)](const std::string& url) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    const QUrl address(QString::fromStdString(url));
    QMetaObject::invokeMethod(
        app,
        [open, address] {
          if (open)
            open(address);
          else
            QDesktopServices::openUrl(address);
        },
        Qt::QueuedConnection);
  };
}

}  // namespace korvanto
