#include "app/main_window.h"

#include <QCloseEvent>

#include "app/app_view.h"
#include "app/routes/route_table.h"
#include "app/routes/router.h"
#include "app/routes/screens/route_pages.h"
#include "components/layout_mode.h"
#include "components/page_host.h"
#include "core/logger.h"
#include "core/preferences.h"

namespace korvanto {
namespace {

constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 800;

// A remembered size, if it is one a window can have.
QSize mainWindowRememberedSize() {
  try {
    const auto w = prefs::getInt("windowWidth");
    const auto h = prefs::getInt("windowHeight");
    if (w && h && *w >= 200 && *h >= 200 && *w <= 20000 && *h <= 20000)
      return QSize(static_cast<int>(*w), static_cast<int>(*h));
  } catch (const std::exception& e) {
    logger().e("Fenstergröße konnte nicht gelesen werden ", e);
  }
  return QSize(kDefaultWidth, kDefaultHeight);
}

}  // namespace

MainWindow::MainWindow(AppDeps deps, const QString& address, QWidget* parent)
    : QMainWindow(parent),
      deps_(std::move(deps)),
      pages_(new StackedPageHost(this)),
      view_(new AppView(deps_.store, this)) {
  setWindowTitle(QStringLiteral("Korvanto"));
  setCentralWidget(pages_);
  resize(mainWindowRememberedSize());
  router_ = std::make_unique<Router>(*pages_,
                                     [this](const QString& target) { return buildPage(target); });
  router_->go(address);
}

MainWindow::~MainWindow() {
  // Pages go before the containers they use.
  delete takeCentralWidget();
  router_.reset();
  if (authentication_) authentication_->close();
}

QWidget* MainWindow::buildPage(const QString& address) {
  const auto match = matchRoute(address);
  if (!match) return new RouteErrorPage(address);
  switch (match->route) {
    case RouteName::root: {
      // The application's authentication state, made once and kept for the run.
      if (!authentication_)
        authentication_ = std::make_shared<AuthenticationBloc>(deps_.repositories.user);
      return new KorvantoRoot({.repositories = deps_.repositories,
                               .client = deps_.client,
                               .localServer = deps_.localServer,
                               .store = deps_.store,
                               .authentication = authentication_,
                               .makeHome = deps_.makeHome,
                               .openUrl = deps_.openUrl,
                               .router = router_.get()});
    }
    case RouteName::kiosk:
      return new UnavailableRoutePage(QStringLiteral("Kiosk"), {{"id", QStringLiteral("Shop"),
                                                                 match->param("id").value_or("")}});
    case RouteName::portalLogin: {
      std::vector<RouteValue> values{
          {"store", QStringLiteral("Shop"), match->param("store").value_or("")}};
      if (auto message = match->queryValue("errorMessage"))
        values.push_back({"errorMessage", QStringLiteral("Meldung"), *message});
      return new UnavailableRoutePage(QStringLiteral("Werkstattportal"), std::move(values));
    }
    case RouteName::portalJob:
      // The PIN stays out of sight.
      return new UnavailableRoutePage(
          QStringLiteral("Werkstattportal"),
          {{"store", QStringLiteral("Shop"), match->param("store").value_or("")},
           {"jobNumber", QStringLiteral("Auftrag"), match->param("jobNumber").value_or("")}});
    case RouteName::lexofficeReturn:
      return new UnavailableRoutePage(QStringLiteral("Anmeldung beim Buchhaltungsdienst"), {});
    case RouteName::customerTracking:
      return new TrackingRoutePage(deps_.customerFrontend, match->param("store").value_or(""),
                                   match->param("jobNumber").value_or(""), deps_.openUrl);
    case RouteName::notFound:
      return new NotFound;
  }
  return new RouteErrorPage(address);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Pages change their layout in place: nothing is rebuilt and typed text stays.
  const bool mobile = mobileWidth(width());
  setMobileMode(mobile);
  if (deps_.store && deps_.store->state().mobileMode != mobile)
    deps_.store->add(SetMobileMode{mobile});
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!isMaximized() && !isFullScreen()) {
    prefs::setInt("windowWidth", width());
    prefs::setInt("windowHeight", height());
  }
  QMainWindow::closeEvent(event);
}

}  // namespace korvanto
