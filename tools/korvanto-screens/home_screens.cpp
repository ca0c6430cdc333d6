#include "home_screens.h"

#include <map>

#include "demo_shop.h"

#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/pages/home_pages.h"
#include "app/repositories.h"
#include "components/layout_mode.h"
#include "components/page_host.h"
#include "components/text_field.h"
#include "core/date_time.h"
#include "core/preferences.h"
#include "core/version.h"
#include "core/store_context.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/home/screens/home_content.h"
#include "features/home/screens/home_frame.h"
#include "features/home/screens/home_screen.h"
#include "functions/server_functions.h"
#include "functions/shop_provisioning.h"
#include "packages/branch_repository/entities/branch_entity.h"
#include "packages/customer_repository/models/customer.h"
#include "packages/job_repository/models/job.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/status_repository/models/status.h"
#include "packages/user_repository/appwrite_user_repository.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "settle.h"

namespace korvanto::screens {
namespace {

void homeSettle(const std::function<bool()>& done = {}, int settleMs = 200) {
  settleScreens(done, settleMs);
}

const char* const kHomeConditions[] = {
    "Neuwertig",     "Leichte Gebrauchsspuren", "Displaybruch",      "Kratzer am Gehäuse",
    "Wasserschaden", "Akku aufgebläht",         "Ladebuchse locker", "Ohne Zubehör"};

struct HomeShop {
  QTemporaryDir dir;
  std::shared_ptr<backend::EmbeddedBackend> server;
  std::shared_ptr<backend::EmbeddedBackend> app;
  std::string storeId;
  std::string databaseId;
};

// A shop as the first-shop dialog makes it, the owner signed in, a few conditions.
std::unique_ptr<HomeShop> makeHomeShop() {
  auto shop = std::make_unique<HomeShop>();
  shop->server =
      backend::EmbeddedBackend::open(shop->dir.path().toStdString(), {false})->elevated();
  provisioning::provisionShop(
      *shop->server, {demo::kShopName, "inhaber@example.de",
                      std::string(demo::kStaff[0].first) + " " + demo::kStaff[0].last,
                      "demo-passwort"});
  auto store = *provisioning::existingShop(*shop->server);
  shop->storeId = store.at("$id").get<std::string>();
  shop->databaseId = store.at("storeSpecificDatabase").get<std::string>();
  shop->server->updateDocument(ids::globalDatabase, ids::stores, shop->storeId,
                               Json{{"FirstTime", false},
                                    {"storeNumber", demo::kStoreNumber},
                                    {"street", demo::kStreet},
                                    {"plz", demo::kPlz},
                                    {"city", demo::kCity},
                                    {"telephoneNumber", demo::kTelephone},
                                    {"jobNumber", demo::kNextJob},
                                    {"customerNumber", demo::kNextCustomer},
                                    {"invoiceNumber", demo::kNextInvoice}},
                               std::nullopt);
  // The newest published version, newer than this one.
  shop->server->updateDocument(ids::templateDatabase, ids::appVersions, ids::appVersionDocument,
                               Json{{"version", "2.0.11"},
                                    {"buildNumber", 202412010},
                                    {"mac", true},
                                    {"windows", true},
                                    {"ios", false},
                                    {"android", false}},
                               std::nullopt);
  long long index = 10;
  for (const char* name : kHomeConditions) {
    shop->server->createDocument(shop->databaseId, ids::conditions, "unique()",
                                 Json{{"index", index}, {"name", name}, {"storeID", shop->storeId}},
                                 std::nullopt);
    index += 10;
  }
  shop->app = backend::EmbeddedBackend::open(shop->dir.path().toStdString(), {false});
  AppwriteUserRepository(shop->app).signIn("inhaber@example.de", "demo-passwort");
  return shop;
}

struct HomeView {
  std::shared_ptr<StoreBloc> store;
  std::unique_ptr<StackedPageHost> host;
  HomeScreen* home = nullptr;
};

HomeView openHome(HomeShop& shop, const QSize& size, bool narrow) {
  HomeView v;
  Repositories repositories = makeRepositories(shop.app, [](const std::string&) {});
  v.store = std::make_shared<StoreBloc>(repositories.statistics, repositories.store);
  v.store->add(GetStore{});
  v.store->add(SetMobileMode{narrow});
  auto store = v.store;
  homeSettle([store] {
    auto s = store->state();
    return s.store && s.status != StoreStatus::loading;
  });
  HomeDeps deps;
  deps.repositories = repositories;
  deps.store = v.store;
  deps.client = shop.app;
  deps.openUrl = [](const QUrl&) {};
  composeHomePages(deps);
  v.host = std::make_unique<StackedPageHost>();
  v.home = new HomeScreen(deps);
  v.host->addWidget(v.home);
  v.host->resize(size);
  v.host->show();
  auto* home = v.home;
  homeSettle([home] { return home->myUserBloc()->state().status != MyUserStatus::loading; }, 400);
  return v;
}

void closeHome(HomeView& v) {
  v.host.reset();
  v.store->add(LogOut{});
  v.store->close();
  homeSettle();
}

void homeChange(HomeView& v, HomeStatus entry) {
  v.home->homeBloc()->add(HomeChangeMenu{.status = entry});
  auto* home = v.home;
  homeSettle([home, entry] { return home->content()->current() == entry; }, 500);
}

// Statuses, customers and jobs, so the lists show painted rows and pills.
void seedWindowRecords(HomeShop& shop) {
  auto create = [&](const char* collection, Json data) {
    data["storeID"] = shop.storeId;
    return shop.server->createDocument(shop.databaseId, collection, "unique()", data, std::nullopt)
        .at("$id")
        .get<std::string>();
  };
  std::vector<std::string> statusIds;
  const std::pair<const char*, std::optional<std::uint32_t>> statuses[] = {
      {"Angenommen", std::nullopt}, {"In Reparatur", 0xFF1565C0u}, {"Warten auf Teile", 0xFFFFC107u}};
  // The shop's own statuses, as provisioning made them; only what is missing is added
  // (a second "Angenommen" in the list would be the demo's, not the program's).
  std::map<std::string, std::string> existing;
  for (const Json& doc : shop.server->listDocuments(shop.databaseId, ids::statuses, {}).documents)
    existing[doc.value("name", std::string())] = doc.at("$id").get<std::string>();
  long long index = 0;
  for (const auto& [name, color] : statuses) {
    if (auto found = existing.find(name); found != existing.end()) {
      statusIds.push_back(found->second);
      ++index;
      continue;
    }
    Status st;
    st.name = name;
    st.index = index++;
    st.color = color;
    st.repeatTime = 14;
    statusIds.push_back(create(ids::statuses, st.toEntity().toJson()));
  }
  // Two of them with the long firm, street, town and mail address of real records.
  const demo::Who people[] = {demo::Who::erika, demo::Who::max, demo::Who::sophie,
                              demo::Who::annemarie, demo::Who::juergen};
  const int count = static_cast<int>(std::size(people));
  for (int i = 0; i < count; ++i) {
    Customer c = demo::customer(people[i]);
    c.id = create(ids::customers, c.toEntity().toJson());
    Job j;
    j.number = std::to_string(124010 + i);
    j.modell = i == 1 ? "Galaxy S23 Ultra" : "iPhone 13";
    j.customer = c.firstName + " " + c.lastName;
    j.customerId = c.id;
    j.statusId = statusIds[static_cast<std::size_t>(i) % statusIds.size()];
    create(ids::jobs, j.toEntity().toJson());
  }
  // The dashboard's cards and charts count these customers and jobs.
  long long faultIndex = 10;
  for (auto [name, times] : {std::pair{"Displaybruch", 2}, std::pair{"Akku schwach", 1}}) {
    create(ids::faults, Json{{"index", faultIndex}, {"name", name}, {"timesUsed", times}});
    faultIndex += 10;
  }
  for (auto [name, times] : {std::pair{"Apple", 2}, std::pair{"Samsung", 1}})
    shop.server->createDocument(shop.databaseId, ids::manufacturers, "unique()",
                                Json{{"manufacturer", name}, {"timesUsed", times}}, std::nullopt);
  const DateTime now = DateTime::now();
  Json thisMonth = Json::array();
  for (int month = 1; month <= 12; ++month) thisMonth.push_back(month == now.month() ? count : 0);
  const std::string id = "statistics" + std::to_string(now.year());
  const Json figures{{"year", now.year()},
                     {"mostCommonPlz", "10115"},
                     {"newCustomers", thisMonth},
                     {"newJobs", thisMonth}};
  try {
    shop.server->updateDocument(shop.databaseId, ids::statistics, id, figures, std::nullopt);
  } catch (const backend::BackendException&) {
    shop.server->createDocument(shop.databaseId, ids::statistics, id, figures, std::nullopt);
  }
}

}  // namespace

void renderWindowScreens(const QSize& size, bool narrow,
                         const std::function<void(QWidget*, const QString&)>& save) {
  registerServerFunctions();
  const std::string oldDatabase = StoreContext::databaseId();
  const std::string oldStore = StoreContext::storeId();
  prefs::setString("lastVersionNumber", kAppVersion);
  setMobileMode(narrow);
  auto shop = makeHomeShop();
  seedWindowRecords(*shop);
  {
    auto v = openHome(*shop, size, narrow);
    for (int i = 0; i < kHomeStatusCount; ++i) {
      const HomeStatus entry = homeStatusAt(i);
      homeChange(v, entry);
      homeSettle({}, 400);
      QString name = QString::fromStdString(toString(entry)).section(QLatin1Char('.'), 1);
      save(v.host.get(), QStringLiteral("window-") + name);
    }
    closeHome(v);
  }
  StoreContext::set(oldDatabase, oldStore);
  setMobileMode(false);
}

void renderHomeScreens(const QSize& size, bool narrow,
                       const std::function<void(QWidget*, const QString&)>& save) {
  registerServerFunctions();
  const std::string oldDatabase = StoreContext::databaseId();
  const std::string oldStore = StoreContext::storeId();
  prefs::setString("lastVersionNumber", "2.0.10");
  setMobileMode(narrow);
  auto shop = makeHomeShop();

  {
    auto v = openHome(*shop, size, narrow);
    save(v.host.get(), "home");
    homeChange(v, HomeStatus::settings);
    save(v.host.get(), "home-settings");
    homeChange(v, HomeStatus::conditions);
    save(v.host.get(), "home-conditions");
    // The first entry whose screen is not built yet.
    for (int i = 0; i < kHomeStatusCount; ++i) {
      const HomeStatus entry = homeStatusAt(i);
      if (entry == HomeStatus::partners || homeContentFactory(v.home->deps(), entry)) continue;
      homeChange(v, entry);
      save(v.host.get(), "home-unavailable");
      break;
    }
    homeChange(v, HomeStatus::dashboard);
    v.home->sideBar()->setSelected(HomeStatus::dashboard);
    if (!narrow) {
      v.home->header()->openCodeField();
      QTest::keyClicks(v.home->header()->codeField()->input(), "jb-");
      homeSettle();
      save(v.host.get(), "home-codefield");
      v.home->header()->toggleCodeField();
      v.home->sideBar()->setExtended(false, false);
      homeSettle();
      save(v.host.get(), "home-collapsed");
      v.home->sideBar()->setExtended(true, false);
    }
    v.home->homeBloc()->add(HomeShowOverlay{});
    homeSettle({}, 500);
    save(v.host.get(), "home-releasenotes");
    closeHome(v);
  }

  // Data not yet migrated, maintenance on, parts in warning state.
  shop->server->updateDocument(ids::globalDatabase, ids::stores, shop->storeId,
                               Json{{"2Ready", false}, {"coffeeMode", true}}, std::nullopt);
  // This year's statistics, made by the first opening.
  const long long year = DateTime::now().year();
  for (const auto& doc :
       shop->server->listDocuments(shop->databaseId, ids::statistics, {}).documents) {
    if (doc.value("year", 0LL) != year) continue;
    shop->server->updateDocument(shop->databaseId, ids::statistics,
                                 doc.at("$id").get<std::string>(), Json{{"warningParts", 3}},
                                 std::nullopt);
  }
  // The owner works in a branch whose name is longer than the side bar.
  StoreContext::set(shop->databaseId, shop->storeId);
  BranchEntity branch;
  branch.number = 1;
  branch.name = "Sandy Klinik Babelsberg – Hauptfiliale Werkstatt";
  branch.connectedWorkers =
      std::vector<std::string>{shop->server->findUserByEmail("inhaber@example.de").value_or("")};
  shop->server->createDocument(shop->databaseId, ids::branches, "unique()", branch.toJson(),
                               std::nullopt);
  {
    auto v = openHome(*shop, size, narrow);
    homeSettle({}, 400);
    save(v.host.get(), "home-banners");
    // The profile menu, opened as a click opens it.
    if (auto* account = v.home->findChild<QWidget*>(QStringLiteral("home.accountMenu"))) {
      QTest::mouseClick(account, Qt::LeftButton);
      homeSettle();
      if (auto* menu = v.home->findChild<QMenu*>(QStringLiteral("home.accountMenu.menu"))) {
        save(menu, "home-accountmenu");
        menu->hide();
      }
    }
    closeHome(v);
  }
  StoreContext::set(oldDatabase, oldStore);
  setMobileMode(false);
}

}  // namespace korvanto::screens
