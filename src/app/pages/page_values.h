#pragma once
// What the page factories of app/pages read of the app-wide containers and hand to
// the features as values.
#include <QUrl>
#include <functional>
#include <optional>

#include "app/repositories.h"
#include "packages/partner_repository/models/partner_connection.h"

namespace korvanto {

struct HomeContentContext;

// The shop's first connection to the accounting service, if it has one. The shared
// customer and invoice repositories know none: pages that need it get their own.
std::optional<PartnerConnection> accountingConnection(const HomeContentContext& c);

// The accounting service's pages open in the browser; repositories may ask from any
// thread, so the call is posted to the GUI thread. open empty: QDesktopServices.
BrowserOpener pageBrowser(std::function<void(const QUrl&)> open);

}  // namespace korvanto
