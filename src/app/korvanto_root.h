#pragma once
// The root of the address "/": from the authentication and shop states it shows the
// loading overlay (not known yet), the welcome screen (nobody signed in), the splash
// screen (signed in, shop loading), home (shop loaded) or the start-up error screen.
// Changes to signed in load the shop, changes to signed out drop it. Each screen is made
// when its branch is entered and deleted when it is left, with its containers.
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/repositories.h"
#include "features/authentication/blocs/authentication/authentication_bloc.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/home/screens/home_page.h"
#include "packages/job_repository/start_recovery.h"

class QVBoxLayout;

namespace korvanto {

namespace backend {
class BackendClient;
class EmbeddedBackend;
}  // namespace backend

class Router;
class StartSeeding;

using HomePageFactory = std::function<QWidget*(const HomeDeps& deps, QWidget* parent)>;

struct RootDeps {
  Repositories repositories;
  std::shared_ptr<backend::BackendClient> client;
  // The embedded backend with the server's rights (the first-shop offer); nullptr with
  // a remote server.
  std::shared_ptr<backend::EmbeddedBackend> localServer;
  std::shared_ptr<StoreBloc> store;                    // required; lives for the run
  std::shared_ptr<AuthenticationBloc> authentication;  // required; lives for the run
  HomePageFactory makeHome;                            // none: a plain stand-in page
  std::function<void(const QUrl&)> openUrl;            // the system browser
  // Where the start-up error page is pushed over the splash screen; none: the page host
  // the root is in.
  Router* router = nullptr;
};

class KorvantoRoot : public QWidget {
 public:
  enum class Branch { none, loading, welcome, splash, home, error };

  // objectName: root. Sends AuthenticationStarted.
  explicit KorvantoRoot(RootDeps deps, QWidget* parent = nullptr);
  ~KorvantoRoot() override;

  Branch branch() const { return branch_; }
  // The screen of the branch shown.
  QWidget* current() const { return current_; }

 private:
  void authenticationChanged(const AuthenticationState& state);
  void closePagesAbove();
  void render();
  QWidget* build(Branch branch);
  QWidget* buildHome();
  void showStartFailure(const QString& message);
  void closeStartFailure();

  RootDeps deps_;
  QVBoxLayout* layout_;
  Branch branch_ = Branch::none;
  std::optional<std::string> errorShown_;
  QPointer<QWidget> current_;
  QPointer<QWidget> startFailure_;  // pushed over the splash screen
  std::optional<AuthenticationState> authentication_;
  std::optional<StoreState> store_;
  bool layoutDecided_ = false;  // the splash decides the layout once per run
  std::unique_ptr<StartRecovery> recovery_;
  std::unique_ptr<StartSeeding> seeding_;  // a shop on a server only
};

}  // namespace korvanto
