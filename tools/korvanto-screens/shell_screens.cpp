#include "shell_screens.h"

#include "demo_shop.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/error_screen.h"
#include "app/korvanto_root.h"
#include "app/repositories.h"
#include "app/routes/screens/route_pages.h"
#include "app/splash_screen.h"
#include "components/custom_dialog.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "features/authentication/blocs/authentication/authentication_bloc.h"
#include "features/authentication/screens/sign_in_screen.h"
#include "features/authentication/screens/welcome_screen.h"
#include "features/front_ends/tracking/tracking_screen.h"
#include "functions/shop_provisioning.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"
#include "packages/store_repository/appwrite_store_repository.h"
#include "packages/user_repository/appwrite_user_repository.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "settle.h"

namespace korvanto::screens {
namespace {

void shellSettle(const std::function<bool()>& done = {}, int settleMs = 150) {
  settleScreens(done, settleMs);
}

// A page in a window of the given size, as the main window would hold it.
std::unique_ptr<StackedPageHost> shellHost(QWidget* page, const QSize& size) {
  auto host = std::make_unique<StackedPageHost>();
  host->addWidget(page);
  host->resize(size);
  host->show();
  shellSettle();
  return host;
}

// As a user mends a field: the edit clears its message.
void shellRetype(QWidget* root, const char* name, const QString& text) {
  if (auto* input = root->findChild<QLineEdit*>(QString::fromLatin1(name))) {
    input->selectAll();
    QTest::keyClicks(input, text);
  }
}

void shellClick(QWidget* root, const char* name) {
  if (auto* button = root->findChild<QPushButton*>(QString::fromLatin1(name))) button->click();
}

void shellType(QWidget* root, const char* name, const QString& text) {
  if (auto* input = root->findChild<QLineEdit*>(QString::fromLatin1(name))) input->setText(text);
}

}  // namespace

void renderShellScreens(const QSize& size,
                        const std::function<void(QWidget*, const QString&)>& save) {
  // A folder without a shop: the welcome screen offers to set one up. A second one with
  // a shop to be refused by.
  QTemporaryDir empty, provisioned;
  auto emptyServer = backend::EmbeddedBackend::open(empty.path().toStdString(), {false});
  auto shopServer =
      backend::EmbeddedBackend::open(provisioned.path().toStdString(), {false})->elevated();
  provisioning::provisionShop(*shopServer,
                              {demo::kShopName, "inhaber@example.de", "Inhaber", "demo-passwort"});

  {
    auto users = std::make_shared<AppwriteUserRepository>(emptyServer);
    auto authentication = std::make_shared<AuthenticationBloc>(users);
    auto* welcome = new WelcomeScreen(authentication, {.localServer = emptyServer->elevated()});
    auto host = shellHost(welcome, size);
    shellSettle([&] {
      auto* offer = welcome->findChild<QPushButton*>(QStringLiteral("welcome.firstShop"));
      return offer && offer->isVisible();
    });
    save(host.get(), QStringLiteral("welcome"));

    shellClick(welcome, "signIn.submit");
    shellSettle();
    save(host.get(), QStringLiteral("welcome-mistakes"));

    welcome->openFirstShopDialog();
    shellSettle({}, 300);
    if (!CustomDialog::openDialogs().isEmpty()) {
      CustomDialog* dialog = CustomDialog::openDialogs().last();
      save(dialog, QStringLiteral("first-shop"));
      shellType(dialog, "firstShop.shopName", QString::fromUtf8(demo::kShopName));
      shellType(dialog, "firstShop.firstName", QStringLiteral("Clara"));
      shellType(dialog, "firstShop.lastName", QStringLiteral("Chef"));
      shellType(dialog, "firstShop.email", QStringLiteral("inhaber@example"));
      shellType(dialog, "firstShop.password", QStringLiteral("passwort123"));
      shellType(dialog, "firstShop.repeat", QStringLiteral("passwort12"));
      shellClick(dialog, "firstShop.create");
      shellSettle();
      save(dialog, QStringLiteral("first-shop-mistakes"));
      shellRetype(dialog, "firstShop.email", QStringLiteral("inhaber@example.de"));
      shellRetype(dialog, "firstShop.repeat", QStringLiteral("passwort123"));
      shellSettle();
      save(dialog, QStringLiteral("first-shop-corrected"));
      dialog->reject();
      shellSettle();
    }
    host.reset();
    authentication->close();
  }

  {
    auto client = backend::EmbeddedBackend::open(provisioned.path().toStdString(), {false});
    auto users = std::make_shared<AppwriteUserRepository>(client);
    auto authentication = std::make_shared<AuthenticationBloc>(users);
    auto* welcome = new WelcomeScreen(authentication, {});
    auto host = shellHost(welcome, size);
    welcome->signIn()->signInWith(QStringLiteral("inhaber@example.de"),
                                  QStringLiteral("falsches-passwort"));
    shellSettle([&] { return MessageBar::shownIn(host.get()) != nullptr; }, 700);
    save(host.get(), QStringLiteral("welcome-failure"));
    if (auto* bar = MessageBar::shownIn(host.get())) bar->dismiss();
    shellSettle({}, 500);
    host.reset();

    auto store = std::make_shared<StoreBloc>(std::make_shared<AppwriteStatisticsRepository>(client),
                                             std::make_shared<AppwriteStoreRepository>(client));
    auto* splash = new SplashScreen(store, {.decideLayout = false});
    host = shellHost(splash, size);
    shellSettle({}, 650);  // the logo fades in over 500 ms
    save(host.get(), QStringLiteral("splash"));
    host.reset();

    auto* error = new ErrorScreen(authentication, QStringLiteral("Kein Shop zum Team gefunden."));
    host = shellHost(error, size);
    save(host.get(), QStringLiteral("start-error"));
    host.reset();

    // A shop server too old for the program: the window says so and ends.
    auto* refused = new ErrorScreen(
        nullptr, QStringLiteral("Der Server hat die Version 1.7.4; Korvanto braucht mindestens "
                                "Appwrite 1.8.0 (Zähler und Transaktionen der Datenbank). Bitte "
                                "den Server aktualisieren."));
    host = shellHost(refused, size);
    save(host.get(), QStringLiteral("start-refused-server"));
    host.reset();
    store->close();
    authentication->close();
  }

  auto route = [&](QWidget* page, const char* name) {
    auto host = shellHost(page, size);
    save(host.get(), QString::fromLatin1(name));
  };
  route(new NotFound, "not-found");
  route(new UnavailableRoutePage(QStringLiteral("Werkstattportal"),
                                 {{"store", QStringLiteral("Shop"), "65f1c2a9e0b3d4f5a6b7"},
                                  {"errorMessage", QStringLiteral("Meldung"), "Falsche PIN"}}),
        "route-unavailable");
  route(new RouteErrorPage(QStringLiteral("/frontend/unbekannt")), "route-error");
  route(new TrackingRoutePage(QString(), "s1", "1042", {}), "tracking-unset");
  // The job's status page of this computer: found, and an address that leads nowhere.
  auto tracking = [&](std::function<TrackingAnswer()> load, const char* name) {
    auto* page = new TrackingScreen(std::make_shared<TrackingBloc>(std::move(load)));
    auto host = shellHost(page, size);
    shellSettle([page] {
      return !page->findChild<QLabel*>("tracking.text")->text().endsWith(QStringLiteral("…"));
    });
    save(host.get(), QString::fromLatin1(name));
  };
  tracking(
      [] {
        TrackingAnswer answer;
        answer.shopName = "Handy Klinik Mitte";
        answer.job = TrackedJob{.number = "1042",
                                .status = "In Reparatur",
                                .manufacturer = "Fono",
                                .modell = "X1 Pro",
                                .createdAt = "2026-12-14T09:12:00.000+00:00",
                                .updatedAt = "2026-12-15T16:40:00.000+00:00"};
        return answer;
      },
      "tracking-local");
  tracking([]() -> TrackingAnswer { throw std::runtime_error("Auftrag konnte nicht gefunden werden"); },
           "tracking-not-found");
  shellSettle();
}

}  // namespace korvanto::screens
