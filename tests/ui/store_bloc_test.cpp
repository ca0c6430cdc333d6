// The shop state container on two provisioned shops of one embedded backend, signed in
// and out on one client as the program does.
#include "features/authentication/blocs/store/store_bloc.h"
#include "core/cache.h"
#include "core/date_time.h"
#include "core/store_context.h"
#include "functions/server_functions.h"
#include "functions/shop_provisioning.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"
#include "packages/store_repository/appwrite_store_repository.h"
#include "packages/user_repository/appwrite_user_repository.h"
#include "platform/backend/backend_fixture.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

// One password for every account, so a test needs only the e-mail address to sign in.
constexpr const char* kStoreBlocPassword = "passwort123";

// Filled by position in SetUp, so the order of the fields matters there.
struct StoreBlocShopSeed {
  std::string name;
  long long storeNumber = 0;
  std::vector<std::string> workers;  // e-mail addresses; the first is the owner
  long long openInvoices = 0;        // of this year's statistics
};

// The ids one provisioned shop got, kept so that tests can address its documents directly on the
// server.
struct StoreBlocShop {
  std::string teamId;
  std::string databaseId;
  std::string storeId;
  std::string ownerEmail;
};

class StoreContainer : public BackendTest {
 protected:
  // The one client of the program. The user repository and the repositories of every container
  // made here share it, so signing in through users changes whose data the container reads.
  std::shared_ptr<backend::EmbeddedBackend> app = guest();
  std::shared_ptr<AppwriteUserRepository> users = std::make_shared<AppwriteUserRepository>(app);
  StoreBlocShop first, second;

  void SetUp() override {
    registerServerFunctions();
    server->createDatabase(ids::globalDatabase, "global", "");
    server->createCollection(ids::globalDatabase, ids::stores, "stores");
    server->createDatabase(ids::templateDatabase, "templates", "");
    // Readable by anyone, since the version document belongs to no shop.
    server->createCollection(ids::templateDatabase, ids::appVersions, "appVersion",
                             {"read(\"any\")"});
    server->createDocument(ids::templateDatabase, ids::appVersions, ids::appVersionDocument,
                           Json{{"version", "2.0.11"},
                                {"buildNumber", 202412010},
                                {"mac", false},
                                {"windows", true},
                                {"ios", false},
                                {"android", false}},
                           std::nullopt);
    // The two shops differ in name, number, workers and open invoices (11 and 22), so any value
    // shown tells which shop it came from.
    first = provision({"Werkstatt Nord", 1, {"nord@example.de", "anna@example.de"}, 11});
    second = provision(
        {"Werkstatt Süd", 2, {"sued@example.de", "bernd@example.de", "berta@example.de"}, 22});
    // The cache and the store context are global to the process; what an earlier test left there
    // would look like a loaded shop.
    cache().remove("logoID");
    StoreContext::clear();
  }
  void TearDown() override {
    // Events still queued are handled before the context is emptied, so that they cannot act on
    // the next test's shop.
    QApplication::processEvents();
    StoreContext::clear();
  }

  // As provisioning writes it.
  static Json storeDocument(const StoreBlocShopSeed& seed, const StoreBlocShop& shop) {
    Json doc = provisioning::storeDocument({.shopName = seed.name, .ownerEmail = shop.ownerEmail},
                                           shop.teamId, shop.databaseId);
    // Set on top of the provisioned document, so that each shop has a number of its own.
    doc["storeNumber"] = seed.storeNumber;
    return doc;
  }

  // Builds a shop in the order its parts depend on each other: team, database, collections, then
  // the store document, which carries the team and database ids, then the accounts and the
  // statistics.
  StoreBlocShop provision(const StoreBlocShopSeed& seed) {
    // The store id stays empty here; the server assigns it when the document is created below.
    StoreBlocShop shop{backend::uniqueId(), backend::uniqueId(), "", seed.workers.front()};
    server->createTeam(shop.teamId, seed.name);
    server->createDatabase(shop.databaseId, seed.name, shop.teamId);
    for (const char* c : ids::shopCollections) server->createCollection(shop.databaseId, c, c);
    provisioning::makeStrict(*server);
    shop.storeId = server
                       ->createDocument(ids::globalDatabase, ids::stores, "unique()",
                                        storeDocument(seed, shop),
                                        provisioning::storePermissions(shop.teamId))
                       .at("$id")
                       .get<std::string>();
    // The first address becomes owner and administrator, the others members without a role. The
    // address also serves as the account's name.
    for (size_t i = 0; i < seed.workers.size(); ++i) {
      const std::string id =
          server->createUser(seed.workers[i], kStoreBlocPassword, seed.workers[i]);
      server->addMembership(
          shop.teamId, id,
          i == 0 ? std::vector<std::string>{"owner", "admin"} : std::vector<std::string>{});
    }
    writeStatistics(shop, DateTime::now().year(), seed.openInvoices);
    return shop;
  }

  // Creates the year's document or changes its open invoices.
  void writeStatistics(const StoreBlocShop& shop, long long year, long long openInvoices) {
    // The id follows from the year, for example "statistics2024", so a second call for the same
    // year finds the same document.
    const std::string id = "statistics" + std::to_string(year);
    const Json data{{"year", year}, {"openInvoices", openInvoices}};
    try {
      server->updateDocument(shop.databaseId, ids::statistics, id, data, std::nullopt);
    } catch (const backend::BackendException&) {
      // Any backend error from the update is taken to mean that the document does not exist yet.
      // If creating it fails too, that exception reaches the test.
      server->createDocument(shop.databaseId, ids::statistics, id, data, std::nullopt);
    }
  }

  // Changes the number to 99 as well, so that a document of the wrong shop would show in two
  // fields.
  void renameStore(const StoreBlocShop& shop, const std::string& name) {
    server->updateDocument(ids::globalDatabase, ids::stores, shop.storeId,
                           Json{{"storeName", name}, {"storeNumber", 99}}, std::nullopt);
  }

  // Read through the server object and not through the signed-in client, so the result does not
  // depend on who is signed in.
  Json storeDocument(const StoreBlocShop& shop) {
    return server->getDocument(ids::globalDatabase, ids::stores, shop.storeId, {});
  }

  // By default events are handled on a worker, and tests have to wait for the state. With
  // inlineMode an event is done when add() returns, so the state can be checked on the next line.
  std::shared_ptr<StoreBloc> makeBloc(BlocOptions options = {}) {
    return std::make_shared<StoreBloc>(std::make_shared<AppwriteStatisticsRepository>(app),
                                       std::make_shared<AppwriteStoreRepository>(app), options);
  }

  // What the root and the home screen send after a sign-in.
  static void openHome(StoreBloc& bloc) {
    bloc.add(GetStore{});
    bloc.add(StatisticsSubscribe{});
    bloc.add(LoadStoreStatistics{});
  }

  // Sorted, so that comparisons do not depend on the order the members arrive in. A list not
  // loaded yet gives an empty result, the same as a shop without workers.
  static std::vector<std::string> workerEmails(const StoreState& s) {
    std::vector<std::string> out;
    if (s.worker)
      for (const auto& w : *s.worker) out.push_back(w.email);
    std::sort(out.begin(), out.end());
    return out;
  }

  // Empty while no statistics are loaded, which keeps "not loaded" apart from zero open invoices.
  static std::optional<long long> openInvoices(const StoreState& s) {
    if (!s.statisticDocument) return std::nullopt;
    return s.statisticDocument->openInvoices;
  }

  static std::optional<std::string> storeName(const StoreState& s) {
    if (!s.store) return std::nullopt;
    return s.store->storeName;
  }
};

TEST_F(StoreContainer, ASecondSignInShowsOnlyTheSecondShop) {
  auto bloc = makeBloc();
  // The state that drops the shop comes after the store context was emptied.
  std::atomic<int> shopLessWithContext{0};
  bool hadShop = false;  // on the worker only
  bloc->listen([&](const StoreState& s) {
    // Counts each change from a shop to no shop during which the context still named one. The
    // counter is atomic because the listener runs on the worker while the test reads it.
    if (hadShop && !s.store && !StoreContext::storeId().empty()) ++shopLessWithContext;
    hadShop = s.store.has_value();
  });

  users->signIn(first.ownerEmail, kStoreBlocPassword);
  openHome(*bloc);
  ASSERT_EVENTUALLY_EQ(openInvoices(bloc->state()), std::optional<long long>(11));
  // Awaited separately, because the workers may arrive later than the statistics.
  ASSERT_EVENTUALLY_EQ(workerEmails(bloc->state()).size(), 2u);
  EXPECT_EQ(bloc->state().store->storeNumber, 1);
  EXPECT_EQ(StoreContext::storeId(), first.storeId);

  users->logOut();
  bloc->add(LogOut{});
  ASSERT_EVENTUALLY_EQ(bloc->state().store.has_value(), false);
  // The shop is already gone from the state, but events may still be running; the checks below
  // need the final state.
  bloc->waitUntilIdle();
  EXPECT_FALSE(bloc->state().worker);
  EXPECT_FALSE(bloc->state().statisticDocument);
  EXPECT_TRUE(bloc->state().availableVersion);  // the same for every shop
  EXPECT_EQ(StoreContext::storeId(), "");
  EXPECT_EQ(StoreContext::databaseId(), "");

  users->signIn(second.ownerEmail, kStoreBlocPassword);
  openHome(*bloc);
  ASSERT_EVENTUALLY_EQ(openInvoices(bloc->state()), std::optional<long long>(22));
  // The complete list is compared: a worker left over from the first shop would make it longer
  // than three.
  ASSERT_EVENTUALLY_EQ(
      workerEmails(bloc->state()),
      (std::vector<std::string>{"bernd@example.de", "berta@example.de", "sued@example.de"}));
  EXPECT_EQ(bloc->state().store->storeNumber, 2);
  EXPECT_EQ(bloc->state().store->id, second.storeId);
  EXPECT_EQ(StoreContext::databaseId(), second.databaseId);
  EXPECT_EQ(bloc->state().status, StoreStatus::success);

  // The first shop's documents change; then the second's, which must arrive.
  renameStore(first, "Nord neu");
  writeStatistics(first, DateTime::now().year(), 111);
  server->updateDocument(ids::globalDatabase, ids::stores, second.storeId,
                         Json{{"storeName", "Süd neu"}}, std::nullopt);
  writeStatistics(second, DateTime::now().year(), 23);
  ASSERT_EVENTUALLY_EQ(storeName(bloc->state()), std::optional<std::string>("Süd neu"));
  ASSERT_EVENTUALLY_EQ(openInvoices(bloc->state()), std::optional<long long>(23));
  // Would be 99 if the renamed first shop had been taken over.
  EXPECT_EQ(bloc->state().store->storeNumber, 2);
  EXPECT_EQ(bloc->state().store->id, second.storeId);
  EXPECT_EQ(shopLessWithContext.load(), 0);
}

TEST_F(StoreContainer, AChangeOfAnotherShopThanTheLoadedOneChangesNothing) {
  auto bloc = makeBloc({.inlineMode = true});
  users->signIn(first.ownerEmail, kStoreBlocPassword);
  bloc->add(GetStore{});
  ASSERT_TRUE(bloc->state().store);

  // A copy of the loaded shop with a foreign id, so the id alone has to make the container reject
  // it.
  Store other = *bloc->state().store;
  other.id = second.storeId;
  other.storeName = "Fremd";
  bloc->add(UpdatedStore{other});
  EXPECT_EQ(storeName(bloc->state()), "Werkstatt Nord");

  bloc->add(LogOut{});
  Store late = other;
  // This id matches the shop loaded before. It must still be ignored, because after signing out
  // there is no loaded shop to update.
  late.id = first.storeId;  // a change of the first shop that arrives after sign-out
  bloc->add(UpdatedStore{late});
  EXPECT_FALSE(bloc->state().store);
}

TEST_F(StoreContainer, TheVersionIsWrittenOnlyWhenItIsNotThisOne) {
  struct Case {
    std::optional<std::string> stored;
    bool written;
  };
  // The running program is 2.0.10. A missing or different version is replaced, an equal one is
  // left alone.
  const Case cases[] = {{std::nullopt, true}, {"2.0.9", true}, {"2.0.10", false}};
  users->signIn(first.ownerEmail, kStoreBlocPassword);
  for (const Case& c : cases) {
    // Puts the document into the case's starting state; without a stored version the field is set
    // to null.
    server->updateDocument(ids::globalDatabase, ids::stores, first.storeId,
                           Json{{"lastActiveVersion", c.stored ? Json(*c.stored) : Json()}},
                           std::nullopt);
    // Taken after the test's own write above, so that only a write by the container can change it.
    const std::string before = storeDocument(first).at("$updatedAt");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a write shows in $updatedAt

    auto bloc = makeBloc({.inlineMode = true});
    bloc->add(GetStore{});
    const Json after = storeDocument(first);
    const std::string label = c.stored.value_or("(keine)");
    EXPECT_EQ(bloc->state().status, StoreStatus::success) << label;
    // Holds in every case, so it cannot tell a fresh write from an untouched document; the time
    // stamp below does that.
    EXPECT_EQ(after.value("lastActiveVersion", Json()), Json("2.0.10")) << label;
    EXPECT_EQ(after.at("$updatedAt") != before, c.written) << label;
  }
}

TEST_F(StoreContainer, AFailedVersionWriteStillLoadsTheShop) {
  // The team may read its store document but not change it.
  server->updateDocument(ids::globalDatabase, ids::stores, first.storeId,
                         Json{{"lastActiveVersion", "2.0.9"}},
                         std::vector<std::string>{"read(\"team:" + first.teamId + "\")"});
  users->signIn(first.ownerEmail, kStoreBlocPassword);
  auto bloc = makeBloc({.inlineMode = true});
  bloc->add(GetStore{});
  EXPECT_EQ(bloc->state().status, StoreStatus::success) << bloc->state().message.value_or("");
  EXPECT_EQ(storeName(bloc->state()), "Werkstatt Nord");
  // Still the old version, which shows that the write was really refused.
  EXPECT_EQ(storeDocument(first).value("lastActiveVersion", Json()), Json("2.0.9"));
}

TEST_F(StoreContainer, OnlyTheCurrentYearsStatisticsAreShown) {
  auto bloc = makeBloc();
  users->signIn(first.ownerEmail, kStoreBlocPassword);
  openHome(*bloc);
  ASSERT_EVENTUALLY_EQ(openInvoices(bloc->state()), std::optional<long long>(11));
  const long long year = DateTime::now().year();

  // Two calls, because creating and changing a document are separate cases for the subscription.
  writeStatistics(first, year - 1, 500);  // created
  writeStatistics(first, year - 1, 501);  // changed
  // Written last, so that its arrival shows the changes of the other year have had time to come
  // through.
  writeStatistics(first, year, 12);
  ASSERT_EVENTUALLY_EQ(openInvoices(bloc->state()), std::optional<long long>(12));
  EXPECT_EQ(bloc->state().statisticDocument->year, year);

  // Sends last year's document straight to the container, so its own check of the year is tested
  // regardless of what the subscription delivers.
  StatisticDocument lastYear = *bloc->state().statisticDocument;
  lastYear.year = year - 1;
  lastYear.openInvoices = 502;
  bloc->add(UpdateStatistics{lastYear});
  // A rejected event changes nothing that could be waited for, so the test waits until the
  // container is idle.
  bloc->waitUntilIdle();
  EXPECT_EQ(openInvoices(bloc->state()), std::optional<long long>(12));
}

TEST_F(StoreContainer, AnAccountWithoutShopEndsInFailure) {
  // The account is never added to a team, so there is no shop it could load.
  const std::string id = server->createUser("los@example.de", kStoreBlocPassword, "Ohne Shop");
  (void)id;
  users->signIn("los@example.de", kStoreBlocPassword);
  auto bloc = makeBloc({.inlineMode = true});
  bloc->add(GetStore{});
  EXPECT_EQ(bloc->state().status, StoreStatus::failure);
  ASSERT_TRUE(bloc->state().message);
  EXPECT_FALSE(bloc->state().message->empty());
  EXPECT_FALSE(bloc->state().store);
}

}  // namespace
}  // namespace korvanto::test
