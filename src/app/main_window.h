#pragma once
// The program's one window: a stack of pages whose bottom page is the page of the
// address it was opened with ("/" is the application itself), with the theme following
// the shop state. The window remembers its size, and its width alone chooses the layout
// live in both directions: mobile below 600, the desktop frame from 600 up.
#include <QMainWindow>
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

class MainWindow : public QMainWindow {
 public:
  explicit MainWindow(AppDeps deps, const QString& address = QStringLiteral("/"),
                      QWidget* parent = nullptr);
  ~MainWindow() override;

  Router& router() { return *router_; }
  StackedPageHost* pages() const { return pages_; }
  // Made when "/" is first shown; nullptr before.
  const std::shared_ptr<AuthenticationBloc>& authentication() const { return authentication_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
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
  std::optional<bool> postedMobile_;
};

}  // namespace korvanto
