#include "dash_gallery.h"

#include <QAbstractButton>
#include <QDate>
#include <QThread>
#include <QVBoxLayout>
#include <deque>
#include <random>

#include "components/page_host.h"
#include "components/theme.h"
#include "components/ui_timers.h"
#include "core/date_time.h"
#include "core/store_context.h"
#include "features/authentication/blocs/my_user/my_user_bloc.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/home/blocs/home_bloc.h"
#include "features/home/dashboard/dashboard.h"
#include "features/home/dialogs/migration_dialog.h"
#include "features/home/dialogs/release_notes_dialog.h"
#include "features/home/snake/snake.h"
#include "functions/server_functions.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"
#include "packages/store_repository/appwrite_store_repository.h"
#include "packages/user_repository/appwrite_user_repository.h"
#include "platform/bloc/scheduler.h"
#include "settle.h"

namespace korvanto::screens {
namespace {

void dashSettle(const std::function<bool()>& done = {}, int settleMs = 150) {
  settleScreens(done, settleMs);
}

Json dashMonths(std::mt19937& random, int base, int spread) {
  Json out = Json::array();
  const int month = QDate::currentDate().month();
  for (int i = 0; i < 12; ++i)
    out.push_back(i < month ? base + std::uniform_int_distribution<int>(0, spread)(random) : 0);
  return out;
}

// The most used fault and brand (the staff is the demo shop's); made once per demo shop.
void provisionDashShop(DemoShop& shop) {
  static bool done = false;
  if (done) return;
  done = true;
  auto& server = *shop.server;
  int index = 10;
  for (auto [name, times] : {std::pair{"Displaybruch", 412}, std::pair{"Akku schwach", 233},
                             std::pair{"Ladebuchse defekt", 97}})
    server.createDocument(shop.databaseId, ids::faults, "unique()",
                          Json{{"index", index += 10},
                               {"name", name},
                               {"timesUsed", times},
                               {"storeID", shop.storeId}},
                          std::nullopt);
  for (auto [name, times] : {std::pair{"Fairfon", 388}, std::pair{"Pomelo", 251}})
    server.createDocument(shop.databaseId, ids::manufacturers, "unique()",
                          Json{{"manufacturer", name}, {"timesUsed", times}}, std::nullopt);
}

// A year of figures; written anew before each picture, since a migration run
// recalculates them from the (few) records of the demo shop.
void writeDashFigures(DemoShop& shop) {
  const std::string team = shop.server->databaseTeam(shop.databaseId);
  std::vector<std::string> workers;
  const Json members = shop.server->listMemberships(team, {});
  for (const auto& m : members.at("memberships"))
    if (m.value("userEmail", std::string()) != "inhaber@example.de")
      workers.push_back(m.value("userId", std::string()));
  std::mt19937 random(20241214);
  Json perWorker = Json::object();
  for (const auto& id : workers) perWorker[id] = dashMonths(random, 4, 30);
  const long long year = DateTime::now().year();
  const std::string id = "statistics" + std::to_string(year);
  const Json figures{{"year", year},
                     {"mostCommonPlz", "10115"},
                     {"newCustomers", dashMonths(random, 40, 80)},
                     {"newJobs", dashMonths(random, 90, 220)},
                     {"workerStatistics", perWorker.dump()}};
  try {
    shop.server->updateDocument(shop.databaseId, ids::statistics, id, figures, std::nullopt);
  } catch (const backend::BackendException&) {
    shop.server->createDocument(shop.databaseId, ids::statistics, id, figures, std::nullopt);
  }
}

struct DashShopBlocs {
  std::shared_ptr<StoreBloc> store;
  std::shared_ptr<MyUserBloc> myUser;
  std::shared_ptr<HomeBloc> home;

  explicit DashShopBlocs(const std::shared_ptr<backend::EmbeddedBackend>& client, bool narrow) {
    store = std::make_shared<StoreBloc>(std::make_shared<AppwriteStatisticsRepository>(client),
                                        std::make_shared<AppwriteStoreRepository>(client));
    myUser = std::make_shared<MyUserBloc>(std::make_shared<AppwriteUserRepository>(client));
    home = std::make_shared<HomeBloc>(std::make_shared<AppwriteJobRepository>(client));
    store->add(GetStore{});
    store->add(StatisticsSubscribe{});
    store->add(LoadStoreStatistics{});
    store->add(SetMobileMode{.mobileMode = narrow});
    myUser->add(GetMyUser{});
    auto s = store;
    auto u = myUser;
    dashSettle([s, u] {
      const auto state = s->state();
      return state.store && state.worker && state.statisticDocument && u->state().user;
    });
  }
  ~DashShopBlocs() {
    store->close();
    myUser->close();
    home->close();
  }
};

void dashGalleryDashboard(DemoShop& shop, const QSize& size, bool narrow,
                          const std::function<void(QWidget*, const QString&)>& save) {
  writeDashFigures(shop);
  DashShopBlocs blocs(shop.owner, narrow);
  QWidget page;
  page.resize(size);
  auto* layout = new QVBoxLayout(&page);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* dashboard =
      makeDashboard({.store = blocs.store,
                     .myUser = blocs.myUser,
                     .home = blocs.home,
                     .devices = std::make_shared<AppwriteDeviceRepository>(shop.owner),
                     .errors = std::make_shared<AppwriteErrorRepository>(shop.owner)},
                    &page);
  layout->addWidget(dashboard);
  page.show();
  dashSettle({}, 600);  // the cards load, the charts animate
  save(&page, "dashboard");
  // The whole scrolled content, charts included.
  if (auto* content = dashboard->findChild<QWidget*>("dashboard.statistics")) {
    QWidget* inner = content->parentWidget();
    inner->resize(inner->width(), inner->sizeHint().height() + 20);
    dashSettle();
    save(inner, "dashboard-full");
  }
}

void dashGalleryMigration(DemoShop& shop, const QSize& size,
                          const std::function<void(QWidget*, const QString&)>& save) {
  QWidget window;
  window.resize(size);
  window.show();
  ManualScheduler scheduler;
  auto open = [&](std::shared_ptr<backend::EmbeddedBackend> client) {
    auto bloc = std::make_shared<MigrationBloc>(
        client, std::make_shared<AppwriteStatisticsRepository>(client), MigrationOptions{},
        BlocOptions{.scheduler = &scheduler});
    QWidget* dialog = showMigrationDialog(&window, {.client = client, .bloc = bloc});
    dashSettle();
    return std::pair{bloc, dialog};
  };
  auto drive = [&](const std::shared_ptr<MigrationBloc>& bloc) {
    for (int i = 0; i < 400 && bloc->state().running; ++i) {
      bloc->waitUntilIdle();
      QThread::msleep(5);
      scheduler.advance(std::chrono::milliseconds(5000));
    }
    bloc->waitUntilIdle();
    dashSettle();
  };
  auto start = [](QWidget* dialog) {
    if (auto* b = dialog->findChild<QAbstractButton*>("migration.start")) b->click();
  };

  auto [bloc, dialog] = open(shop.owner);
  save(dialog, "migration");
  start(dialog);
  dashSettle([&] { return scheduler.pending() > 0; });
  save(dialog, "migration-running");
  drive(bloc);
  save(dialog, "migration-done");
  bloc->close();
  delete dialog;

  auto [failing, failedDialog] = open(shop.guest);
  start(failedDialog);
  drive(failing);
  save(failedDialog, "migration-failed");
  failing->close();
  delete failedDialog;
  dashSettle();
}

void dashGalleryReleaseNotes(const QSize& size,
                             const std::function<void(QWidget*, const QString&)>& save) {
  QWidget home;
  home.resize(size);
  setKind(&home, "page");
  home.setAttribute(Qt::WA_StyledBackground);
  home.show();
  auto* overlay = openReleaseNotes(&home, {});
  dashSettle();
  save(&home, "release-notes");
  while (overlay->shownVersion() != "2.0.0") overlay->showOlder();
  dashSettle();
  save(&home, "release-notes-warning");
  delete overlay;
  overlay = openReleaseNotes(&home, {.reducedColor = true});
  while (overlay->shownVersion() != "1.2.2") overlay->showOlder();
  dashSettle();
  save(&home, "release-notes-reduced");
  delete overlay;
}

void dashGallerySnake(const QSize& size,
                      const std::function<void(QWidget*, const QString&)>& save) {
  ManualUiTimers timers;
  SnakePage page([](int bound) { return bound / 2; });
  page.resize(size);
  page.show();
  dashSettle();
  save(&page, "snake");
  // A game under way: a longer snake about to eat, and food further off.
  page.game().setSnake({{6, 4, 1, true},
                        {5, 4, 1, false},
                        {4, 4, 0, false},
                        {4, 5, 0, false},
                        {4, 6, 1, false},
                        {3, 6, 1, false}});
  page.game().setSnacks({{7, 3}, {2, 7}});
  page.game().keyDown(Qt::Key_Right);
  page.start();
  timers.advance(std::chrono::milliseconds(250 * 2));  // up (queued first), then right
  page.pause();
  dashSettle();
  save(&page, "snake-playing");
  page.start();
  timers.advance(std::chrono::milliseconds(250 * 10));
  dashSettle();
  save(&page, "snake-gameover");
}

}  // namespace

void renderDashGallery(DemoShop& shop, const QSize& size, bool narrow,
                       const std::function<void(QWidget*, const QString&)>& save) {
  provisionDashShop(shop);
  dashGalleryDashboard(shop, size, narrow, save);
  dashGalleryMigration(shop, size, save);
  dashGalleryReleaseNotes(size, save);
  dashGallerySnake(size, save);
}

}  // namespace korvanto::screens
