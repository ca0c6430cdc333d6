#include "app/korvanto_root.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/error_screen.h"
#include "app/pages/home_pages.h"
#include "app/routes/router.h"
#include "app/splash_screen.h"
#include "app/start_seeding.h"
#include "components/buttons.h"
#include "components/loading_overlay.h"
#include "components/page_host.h"
#include "components/theme.h"
#include "features/authentication/blocs/my_user/my_user_bloc.h"
#include "features/authentication/blocs/partner/partner_bloc.h"
#include "features/authentication/screens/welcome_screen.h"
#include "platform/backend/remote/remote_backend.h"

namespace korvanto {
namespace {

// Stands in for home where the home screen is not part of the program.
QWidget* rootHomeStandIn(const HomeDeps& deps, QWidget* parent) {
  auto* page = new QWidget(parent);
  page->setObjectName(QStringLiteral("homeStandIn"));
  page->setAttribute(Qt::WA_StyledBackground);
  setKind(page, "page");
  const auto state = deps.store->state();
  auto* text = new QLabel(page);
  text->setObjectName(QStringLiteral("homeStandIn.text"));
  text->setTextFormat(Qt::PlainText);
  text->setAlignment(Qt::AlignCenter);
  text->setText(QStringLiteral("Angemeldet bei „%1“. Die Startseite ist noch nicht verfügbar.")
                    .arg(QString::fromStdString(state.store ? state.store->storeName : "")));
  auto logout = deps.logout;
  auto* button = makeActionButton(
      QStringLiteral("homeStandIn.logout"),
      {.text = QStringLiteral("Abmelden"), .saveIcon = false, .expanded = false},
      [logout] {
        if (logout) logout();
      },
      page);
  auto* column = new QVBoxLayout(page);
  column->addStretch(1);
  column->addWidget(text);
  column->addSpacing(16);
  column->addWidget(button, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return page;
}

}  // namespace

KorvantoRoot::KorvantoRoot(RootDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("root"));
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);

  // The screen of a state is built before the shop is asked for, so the splash screen
  // hears how the load ends. Only changes load or drop the shop: the state found at the
  // start is no news.
  deps_.authentication->bind(this, [this](const AuthenticationState& state) {
    const bool change = authentication_.has_value();
    authentication_ = state;
    render();
    if (change) authenticationChanged(state);
  });
  recovery_ = std::make_unique<StartRecovery>(deps_.repositories.jobs);
  // The embedded shop is completed at the program's start already, with the server's rights.
  if (std::dynamic_pointer_cast<backend::RemoteBackendClient>(deps_.client))
    seeding_ = std::make_unique<StartSeeding>(deps_.client, deps_.repositories.user);
  deps_.store->bind(this, [this](const StoreState& state) {
    store_ = state;
    if (state.store) recovery_->storeLoaded(state.store->storeSpecificDatabase);
    if (state.store && seeding_)
      seeding_->storeLoaded(state.store->storeSpecificDatabase, state.store->id);
    render();
  });
  deps_.authentication->add(AuthenticationStarted{});
}

// A start-up error page still open goes with the page host.
KorvantoRoot::~KorvantoRoot() = default;

void KorvantoRoot::authenticationChanged(const AuthenticationState& state) {
  if (state.status == AuthenticationStatus::unauthenticated) {
    deps_.store->add(LogOut{});
    closePagesAbove();
  }
  if (state.status == AuthenticationStatus::authenticated) deps_.store->add(GetStore{});
}

// Signed out (here or elsewhere): the pages the signed-in user opened over the root (a
// wizard, an editor) go, so the sign-in screen is what the window shows.
void KorvantoRoot::closePagesAbove() {
  if (deps_.router)
    while (deps_.router->depth() > 0) deps_.router->pop(deps_.router->top());
  auto* host = dynamic_cast<StackedPageHost*>(&pageHostFor(this));
  if (!host) return;
  QWidget* base = this;
  while (base && base->parentWidget() != host) base = base->parentWidget();
  if (!base) return;
  for (int i = host->count() - 1; i > host->indexOf(base); --i) host->closePage(host->widget(i));
}

void KorvantoRoot::render() {
  if (!authentication_ || !store_) return;
  Branch next = Branch::loading;
  switch (authentication_->status) {
    case AuthenticationStatus::unknown:
      next = Branch::loading;
      break;
    case AuthenticationStatus::unauthenticated:
      next = Branch::welcome;
      break;
    case AuthenticationStatus::authenticated:
      next = store_->store ? Branch::home : Branch::splash;
      break;
    case AuthenticationStatus::error:
      next = Branch::error;
      break;
  }
  const bool sameError = next != Branch::error || errorShown_ == authentication_->message;
  if (next == branch_ && sameError) return;
  if (next != Branch::splash) closeStartFailure();
  branch_ = next;
  errorShown_ = next == Branch::error ? authentication_->message : std::nullopt;
  if (current_) {
    layout_->removeWidget(current_);
    current_->hide();
    // Later, so that a screen whose own callback led here is not deleted under it.
    current_->deleteLater();
  }
  current_ = build(next);
  layout_->addWidget(current_);
  current_->show();
}

QWidget* KorvantoRoot::build(Branch branch) {
  switch (branch) {
    case Branch::none:
    case Branch::loading: {
      auto* page = new QWidget(this);
      page->setObjectName(QStringLiteral("root.loading"));
      page->setAttribute(Qt::WA_StyledBackground);
      setKind(page, "page");
      auto* overlay = new LoadingOverlay(QStringLiteral("root.loadingOverlay"), page);
      overlay->setActive(true);
      return page;
    }
    case Branch::welcome:
      return new WelcomeScreen(deps_.authentication, {.localServer = deps_.localServer}, this);
    case Branch::splash: {
      const bool decide = !layoutDecided_;
      layoutDecided_ = true;
      return new SplashScreen(
          deps_.store,
          {.decideLayout = decide,
           .onFailure = [this](const QString& message) { showStartFailure(message); }},
          this);
    }
    case Branch::home:
      return buildHome();
    case Branch::error: {
      std::optional<QString> message;
      if (authentication_->message) message = QString::fromStdString(*authentication_->message);
      return new ErrorScreen(deps_.authentication, message, this);
    }
  }
  return new QWidget(this);
}

QWidget* KorvantoRoot::buildHome() {
  HomeDeps home;
  home.repositories = deps_.repositories;
  home.store = deps_.store;
  home.client = deps_.client;
  home.partners = deps_.repositories.partners;
  std::weak_ptr<AuthenticationBloc> authentication = deps_.authentication;
  home.logout = [authentication] {
    if (auto a = authentication.lock()) a->add(AuthenticationLogout{});
  };
  home.openUrl = deps_.openUrl;
  // One partner container for the home page and the pages composed for it: seams made
  // before the page (the kiosk tile, scanned invoice codes) see the shop's connections.
  std::shared_ptr<PartnerBloc> partner;
  if (deps_.makeHome && home.partners) {
    partner = std::make_shared<PartnerBloc>(home.partners);
    partner->add(PartnerSubscribe{});
    partner->add(LoadPartnerConnections{});
    home.partner = partner;
  }
  // The same for the signed-in user: the kiosk files its jobs under the worker's branch.
  std::shared_ptr<MyUserBloc> myUser;
  if (deps_.makeHome && home.repositories.user) {
    myUser = std::make_shared<MyUserBloc>(home.repositories.user, home.repositories.branches);
    myUser->add(GetMyUser{});
    home.myUser = myUser;
  }
  composeHomePages(home);
  QWidget* page = deps_.makeHome ? deps_.makeHome(home, this) : rootHomeStandIn(home, this);
  page->setParent(this);
  if (partner) QObject::connect(page, &QObject::destroyed, [partner] { partner->close(); });
  if (myUser) QObject::connect(page, &QObject::destroyed, [myUser] { myUser->close(); });
  return page;
}

void KorvantoRoot::showStartFailure(const QString& message) {
  closeStartFailure();
  auto* page = new ErrorScreen(deps_.authentication, message);
  startFailure_ = page;
  if (deps_.router)
    deps_.router->push(page);
  else
    pageHostFor(this).openPage(page);
}

void KorvantoRoot::closeStartFailure() {
  if (!startFailure_) return;
  QWidget* page = startFailure_;
  startFailure_ = nullptr;
  // "Zum Login" leads to the welcome screen, which must not lie under the error page.
  if (deps_.router)
    deps_.router->pop(page);
  else
    pageHostFor(this).closePage(page);
}

}  // namespace korvanto
