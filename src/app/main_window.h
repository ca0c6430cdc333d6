#pragma once
// The program's one window: a stack of pages whose bottom page is the page of the
// address it was opened with ("/" is the application itself), with the theme following
// the shop state. The window remembers its size, and its width alone chooses the layout
// live in both directions: mobile below 600, the desktop frame from 600 up.
#include <QMainWindow>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "app/korvanto_root.h"
#include "app/repositories.h"

namespace korvanto {

class AppView;

class Router;
class StackedPageHost;

struct AppDeps {
  Repositories repositories;
  std::shared_ptr<backend::BackendClient> client;
  std::shared_ptr<backend::EmbeddedBackend> localServer;  // nullptr with a remote server
  std::shared_ptr<StoreBloc> store;                       // required
  HomePageFactory makeHome;                               // none: a stand-in page
  // The system browser; called on the GUI thread.
  std::function<void(const QUrl&)> openUrl;
  // Base address of the customer front end (the tracking route); "" when not set up.
  QString customerFrontend;
  // Repositories for the pages customers and partners use (kiosk, portal): over a client
  // that shares no staff sign-in. Called once per such page; none: those pages refuse.
  std::function<Repositories()> guestRepositories;
};

// Where a window goes on a screen whose free area (the window manager's bars excluded) is
// `available`, its frame adding `frame` around the client area: the frame's rectangle. The
// client keeps `wanted` where that fits and shrinks to the area otherwise, never below
// `least`. A window at `at` (its frame's top-left) stays there when it fits there;
// otherwise, or without `at`, it is centred in the area.
QRect fitWindowFrame(const QRect& available, const QMargins& frame, QSize wanted,
                     QSize least, std::optional<QPoint> at = std::nullopt);

class MainWindow : public QMainWindow {
 public:
  explicit MainWindow(AppDeps deps, const QString& address = QStringLiteral("/"),
                      QWidget* parent = nullptr);
  ~MainWindow() override;

  // Shows the window with its first (or remembered) size fitted into its screen.
  void showOnScreen();

  Router& router() { return *router_; }
  StackedPageHost* pages() const { return pages_; }
  // Made when "/" is first shown; nullptr before.
  const std::shared_ptr<AuthenticationBloc>& authentication() const { return authentication_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void fitIntoScreen();
  QWidget* buildPage(const QString& address);
  void fitLayout();
  QWidget* buildPortalLogin(const QString& store);
  QWidget* buildPortalJob(const QString& store, const std::string& jobNumber,
                          const std::string& pin);

  AppDeps deps_;
  StackedPageHost* pages_;
  AppView* view_;
  std::unique_ptr<Router> router_;
  std::shared_ptr<AuthenticationBloc> authentication_;
  // The failure text the portal's job page hands to the sign-in page.
  std::optional<QString> portalMessage_;
  bool fitQueued_ = false;
  // Set by showOnScreen until the window manager's frame is known and checked once.
  bool frameCheckPending_ = false;
  std::optional<bool> postedMobile_;
};

}  // namespace korvanto
