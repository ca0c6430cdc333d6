#include "app/main_window.h"

#include <QCloseEvent>
#include <QLayout>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "app/app_view.h"
#include "app/pages/front_end_pages.h"
#include "app/routes/route_table.h"
#include "app/routes/router.h"
#include "app/routes/screens/route_pages.h"
#include "components/layout_mode.h"
#include "components/page_host.h"
#include "core/logger.h"
#include "core/preferences.h"
#include "features/administration/partners/lexoffice_return_screen.h"
#include "packages/partner_repository/partner_repo.h"
#include "features/front_ends/portal/screens/third_party_job.h"
#include "features/front_ends/portal/screens/third_party_login.h"

namespace korvanto {
namespace {

constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 800;
// The window manager's title bar and borders before it has framed the window; corrected
// by the real frame once it is known.
constexpr QMargins kFrameGuess(8, 38, 8, 8);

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

QRect fitWindowFrame(const QRect& available, const QMargins& frame, QSize wanted,
                     QSize least, std::optional<QPoint> at) {
  const QSize client = wanted.boundedTo(available.size().shrunkBy(frame)).expandedTo(least);
  QRect placed(QPoint(0, 0), client.grownBy(frame));
  if (at) {
    placed.moveTopLeft(*at);
    if (available.contains(placed)) return placed;
  }
  // A frame larger than the area (a page's least size) keeps its top-left inside it, so
  // the title bar stays reachable.
  placed.moveTopLeft({available.left() + std::max(0, (available.width() - placed.width()) / 2),
                      available.top() + std::max(0, (available.height() - placed.height()) / 2)});
  return placed;
}

MainWindow::MainWindow(AppDeps deps, const QString& address, QWidget* parent)
    : QMainWindow(parent),
      deps_(std::move(deps)),
      pages_(new StackedPageHost(this)),
      view_(new AppView(deps_.store, this)) {
  setWindowTitle(QStringLiteral("Korvanto"));
  setCentralWidget(pages_);
  // The window's least size is set by fitLayout, not by the least size of the page's
  // form shown now.
  layout()->setSizeConstraint(QLayout::SetNoConstraint);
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
    case RouteName::kiosk: {
      // Guests only: no staff sign-in of this computer reaches the kiosk's calls.
      if (!deps_.guestRepositories)
        return new UnavailableRoutePage(QStringLiteral("Kiosk"), {{"id", QStringLiteral("Shop"),
                                                                   match->param("id").value_or("")}});
      return makeOnlineKioskPage(deps_.guestRepositories(),
                                 match->param("id").value_or(""),
                                 [this] { router_->goNamed(QStringLiteral("notFound")); });
    }
    case RouteName::portalLogin:
      return buildPortalLogin(QString::fromStdString(match->param("store").value_or("")));
    case RouteName::portalJob:
      if (!deps_.guestRepositories) return new UnavailableRoutePage(QStringLiteral("Werkstattportal"), {});
      return buildPortalJob(QString::fromStdString(match->param("store").value_or("")),
                            match->param("jobNumber").value_or(""),
                            match->param("pin").value_or(""));
    case RouteName::lexofficeReturn: {
      // The token function accepts only a member of the shop's team and the state of a
      // sign-in that is pending; this page only hands code and state on.
      auto partners = deps_.repositories.partners;
      auto bloc = std::make_shared<LexofficeReturnBloc>(
          [partners](const std::string& code, const std::string& state) {
            return partners && partners->completeLoginFlow(code, state);
          });
      return new LexofficeReturnScreen(bloc, match->queryValue("code").value_or(""),
                                       match->queryValue("state").value_or(""));
    }
    case RouteName::customerTracking: {
      const std::string store = match->param("store").value_or("");
      const std::string number = match->param("jobNumber").value_or("");
      // No customer front end on the web: the job's status page of this computer.
      if (!customerTrackingAddress(deps_.customerFrontend, store, number) &&
          deps_.guestRepositories)
        return makeLocalTrackingPage(deps_.guestRepositories(), store, number,
                                     match->param("date").value_or(""));
      return new TrackingRoutePage(deps_.customerFrontend, store, number, deps_.openUrl);
    }
    case RouteName::notFound:
      return new NotFound;
  }
  return new RouteErrorPage(address);
}

// The sign-in shows only what the job page handed over; a text in the address is
// ignored, so a link cannot put words into the portal.
QWidget* MainWindow::buildPortalLogin(const QString& store) {
  auto message = std::exchange(portalMessage_, std::nullopt);
  return new ThirdPartyLogin(
      {.store = store,
       .message = message,
       .show = [this, store](const QString& jobNumber, const QString& pin) {
         const QString path = QStringLiteral("/frontend/worker/store/") +
                              QString::fromUtf8(QUrl::toPercentEncoding(store)) + "/" +
                              QString::fromUtf8(QUrl::toPercentEncoding(jobNumber)) + "/" +
                              QString::fromUtf8(QUrl::toPercentEncoding(pin));
         QTimer::singleShot(0, this, [this, path] { router_->go(path); });
       }});
}

QWidget* MainWindow::buildPortalJob(const QString& store, const std::string& jobNumber,
                                    const std::string& pin) {
  auto bloc = std::make_shared<ThirdPartyBloc>(deps_.guestRepositories().jobs, store.toStdString());
  bloc->add(LoadThirdPartyJob{jobNumber, pin});
  auto* page = new ThirdPartyJob(
      bloc, {.signIn =
                 [this, store](const QString& message) {
                   QTimer::singleShot(0, this, [this, store, message] {
                     portalMessage_ = message;
                     router_->go(QStringLiteral("/frontend/worker/store/") +
                                 QString::fromUtf8(QUrl::toPercentEncoding(store)));
                   });
                 },
             .openUrl = deps_.openUrl});
  QObject::connect(page, &QObject::destroyed, [bloc] { bloc->close(); });
  return page;
}

void MainWindow::showOnScreen() {
  fitIntoScreen();
  frameCheckPending_ = true;
  show();
}

// Before the window is shown its frame is guessed, and the window is placed only where
// its size had to shrink (elsewhere the window manager places it as always). Once shown
// with a frame, it is checked once more with the real one; later moves are the user's.
void MainWindow::fitIntoScreen() {
  const QScreen* shownOn = screen();
  if (!shownOn) return;
  const QRect available = shownOn->availableGeometry();
  const bool shown = isVisible();
  const QRect outer = frameGeometry();
  const QRect inner = geometry();
  const QMargins frame = shown ? QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                          outer.right() - inner.right(),
                                          outer.bottom() - inner.bottom())
                               : kFrameGuess;
  const QRect target =
      fitWindowFrame(available, frame, size(), minimumSize(),
                     shown ? std::optional<QPoint>(outer.topLeft()) : std::nullopt);
  const QSize client = target.size().shrunkBy(frame);
  const bool shrunk = client != size();
  if (shrunk) resize(client);
  if (shown ? target.topLeft() != outer.topLeft() : shrunk) move(target.topLeft());
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Pages change their layout in place: nothing is rebuilt and typed text stays.
  fitLayout();
}

bool MainWindow::event(QEvent* event) {
  const bool handled = QMainWindow::event(event);
  // The window manager has framed the shown window: check the real frame once.
  if (frameCheckPending_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
      isVisible() && frameGeometry() != geometry()) {
    frameCheckPending_ = false;
    QTimer::singleShot(0, this, [this] { fitIntoScreen(); });
  }
  // A page opened or changed its form: its least height may be another one now.
  if (event->type() == QEvent::LayoutRequest && !fitQueued_) {
    fitQueued_ = true;
    QTimer::singleShot(0, this, [this] {
      fitQueued_ = false;
      fitLayout();
    });
  }
  return handled;
}

// The form follows the window's width and nothing else: what a page holds never turns
// the shell into the phone layout, and no page remembers a width it needed once. Pages
// fit themselves into the room they get (tables share their columns out, and scroll
// sideways inside their own area only where even that does not fit).
void MainWindow::fitLayout() {
  const bool mobile = mobileWidth(width());
  if (mobile != mobileMode()) setMobileMode(mobile);
  if (deps_.store && postedMobile_ != mobile) {
    postedMobile_ = mobile;
    deps_.store->add(SetMobileMode{mobile});
  }
  // Every page shows whole in its phone layout at kLeastWindowWidth; the height is the
  // page's own.
  int height = 0;
  if (QWidget* page = pages_->currentWidget())
    height = page->minimumSizeHint().expandedTo(page->minimumSize()).height();
  const QSize least(kLeastWindowWidth, std::max(0, height));
  if (minimumSize() != least) setMinimumSize(least);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!isMaximized() && !isFullScreen()) {
    prefs::setInt("windowWidth", width());
    prefs::setInt("windowHeight", height());
  }
  QMainWindow::closeEvent(event);
}

}  // namespace korvanto
