#include <mutex>
#include <thread>

#include "core/cache.h"
#include "core/clock.h"
#include "core/date_time.h"
#include "functions/shop_fixture.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"

namespace korvanto::test {
namespace {

std::int64_t at(int year, int month, int day) {
  return DateTime::local(year, month, day, 12).microsecondsSinceEpoch();
}

class StatisticsRepo : public ShopTest {
 protected:
  std::unique_ptr<AppwriteStatisticsRepository> repo;
  void SetUp() override {
    ShopTest::SetUp();
    repo = std::make_unique<AppwriteStatisticsRepository>(databases(), realtime());
  }
  Json yearDocument(int year) {
    auto list =
        server->listDocuments(shopDb, ids::statistics, {backend::Query::equal("year", year)});
    EXPECT_EQ(list.total, 1) << "documents of " << year;
    return list.documents.empty() ? Json() : list.documents.front();
  }
};

TEST_F(StatisticsRepo, FirstUpdateOfAYearCreatesItsDocumentAndLeavesTheOldOne) {
  ManualClock clock(at(2025, 3, 10));
  auto old = server->createDocument(shopDb, ids::statistics, "unique()",
                                    Json{{"year", 2024}, {"newJobs", {4, 5}}, {"openInvoices", 7}},
                                    std::nullopt);
  repo->incrementStatisticsValue(StatisticsCategory::newJobs);

  auto doc = yearDocument(2025);
  EXPECT_EQ(doc["newJobs"], Json({0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(doc.contains("openInvoices"));  // only the one key was written
  EXPECT_EQ(server->getDocument(shopDb, ids::statistics, old["$id"], {})["newJobs"], Json({4, 5}));

  // A short stored series is written back filled up to twelve months.
  server->updateDocument(shopDb, ids::statistics, doc["$id"], Json{{"newJobs", {1, 1, 1}}},
                         std::nullopt);
  repo->incrementStatisticsValue(StatisticsCategory::newJobs, std::nullopt, 2);
  EXPECT_EQ(yearDocument(2025)["newJobs"], Json({1, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(StatisticsRepo, SeriesCountersAndDoubles) {
  ManualClock clock(at(2025, 7, 2));
  repo->decrementStatisticsValue(StatisticsCategory::newCustomers, 0);
  EXPECT_EQ(yearDocument(2025)["newCustomers"][0], -1);

  repo->incrementDoubleStatisticsValue(StatisticsCategory::sales, 12.5, 1);
  repo->incrementDoubleStatisticsValue(StatisticsCategory::sales, 0.25);
  auto sales = yearDocument(2025)["sales"];
  EXPECT_DOUBLE_EQ(sales[1].get<double>(), 12.5);
  EXPECT_DOUBLE_EQ(sales[6].get<double>(), 0.25);

  repo->setStatisticsValue(StatisticsCategory::openSum, 100.0);
  repo->decrementDoubleStatisticsValue(StatisticsCategory::openSum, 25.5);
  repo->incrementStatisticsValue(StatisticsCategory::openInvoices);
  repo->incrementStatisticsValue(StatisticsCategory::openInvoices);
  repo->decrementStatisticsValue(StatisticsCategory::openInvoices);
  auto doc = repo->loadStatisticDocument();
  EXPECT_DOUBLE_EQ(doc.openSum, 74.5);
  EXPECT_EQ(doc.openInvoices, 1);
  EXPECT_EQ(
      repo->loadStatisticDocument(StatisticsCategory::openSum).value(StatisticsCategory::openSum),
      74.5);
}

TEST_F(StatisticsRepo, ValuesThatCannotBeIncrementedStoreNothing) {
  ManualClock clock(at(2025, 7, 2));
  repo->setStatisticsValue(StatisticsCategory::mostCommonPlz, "10115");
  auto before = yearDocument(2025);
  EXPECT_THROW(repo->incrementStatisticsValue(StatisticsCategory::mostCommonPlz),
               std::runtime_error);
  EXPECT_THROW(repo->incrementStatisticsValue(StatisticsCategory::openSum),
               std::runtime_error);  // not whole
  EXPECT_THROW(repo->incrementDoubleStatisticsValue(StatisticsCategory::newJobs, 0.5),
               std::runtime_error);
  EXPECT_THROW(
      repo->incrementDoubleStatisticsValue(StatisticsCategory::projectedSales, std::nan("")),
      std::runtime_error);
  EXPECT_THROW(repo->incrementStatisticsValue(StatisticsCategory::newJobs, 12), std::runtime_error);
  EXPECT_EQ(yearDocument(2025), before);
}

TEST_F(StatisticsRepo, StoreCountersLiveInTheStoreDocument) {
  repo->incrementStatisticsValue(StatisticsCategory::customerCount);  // key missing: counts from 0
  repo->incrementStatisticsValue(StatisticsCategory::supplierCount);
  repo->incrementStatisticsValue(StatisticsCategory::supplierCount);
  repo->decrementStatisticsValue(StatisticsCategory::supplierCount);
  auto store = storeDocument();
  EXPECT_EQ(store["customerCount"], 1);
  EXPECT_EQ(store["supplierCount"], 1);
  EXPECT_EQ(server->listDocuments(shopDb, ids::statistics, {}).total, 0);
}

TEST_F(StatisticsRepo, WorkerStatisticsCountPerWorkerAndMonth) {
  ManualClock clock(at(2025, 4, 20));
  repo->incrementStatisticsKeyValue(StatisticsCategory::workerStatistics, "w1");
  repo->incrementStatisticsKeyValue(StatisticsCategory::workerStatistics, "w2");
  repo->incrementStatisticsKeyValue(StatisticsCategory::workerStatistics, "w2");
  auto stats = json::decodeText(yearDocument(2025)["workerStatistics"].get<std::string>());
  EXPECT_EQ(stats["w1"], Json({0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(stats["w2"][3], 2);
  EXPECT_EQ(repo->loadStatisticDocument().workers, (std::vector<std::string>{"w2", "w1"}));
}

// Two installations counting at the same moment must not lose a change.
TEST_F(StatisticsRepo, ConcurrentIncrementsFromTwoProgramsAreAllCounted) {
  auto other = member(teamId, "mitarbeiter@example.de");
  repo->loadStatisticDocument();  // the year's document exists before both start
  auto work = [](std::shared_ptr<backend::EmbeddedBackend> client) {
    AppwriteStatisticsRepository r{backend::Databases(client), backend::Realtime(client)};
    for (int i = 0; i < 15; ++i) {
      r.incrementStatisticsValue(StatisticsCategory::openInvoices);
      r.incrementDoubleStatisticsValue(StatisticsCategory::projectedSales, 2.5);
      r.incrementStatisticsValue(StatisticsCategory::customerCount);
    }
  };
  std::thread a(work, user), b(work, other);
  a.join();
  b.join();
  auto doc = repo->loadStatisticDocument();
  EXPECT_EQ(doc.openInvoices, 30);
  EXPECT_DOUBLE_EQ(doc.projectedSales, 75.0);
  EXPECT_EQ(storeDocument()["customerCount"], 30);
}

TEST_F(StatisticsRepo, CachedDocumentIdBelongsToTheShop) {
  ManualClock clock(at(2025, 5, 5));
  repo->incrementStatisticsValue(StatisticsCategory::openInvoices);
  const std::string firstStore = storeId;

  // A second shop of the same team, signed in within the same process.
  const std::string otherDb = backend::uniqueId();
  server->createDatabase(otherDb, "Filiale", teamId);
  server->createCollection(otherDb, ids::statistics, "statistics");
  auto otherStore = server
                        ->createDocument(ids::globalDatabase, ids::stores, "unique()",
                                         Json{{"storeName", "Zweite"}}, std::nullopt)["$id"]
                        .get<std::string>();
  StoreContext::set(otherDb, otherStore);
  repo->incrementStatisticsValue(StatisticsCategory::openInvoices);
  repo->incrementStatisticsValue(StatisticsCategory::openInvoices);

  EXPECT_EQ(server->listDocuments(otherDb, ids::statistics, {}).documents.at(0)["openInvoices"], 2);
  EXPECT_EQ(yearDocument(2025)["openInvoices"], 1);
  EXPECT_TRUE(cache().contains(statisticsIdCacheKey(2025)));
  StoreContext::set(shopDb, firstStore);
  EXPECT_EQ(repo->loadStatisticDocument().openInvoices, 1);
}

TEST_F(StatisticsRepo, ADeletedYearDocumentIsLookedUpAgain) {
  ManualClock clock(at(2025, 5, 5));
  auto first = repo->loadStatisticDocument();
  server->deleteDocument(shopDb, ids::statistics, first.id);
  repo->incrementStatisticsValue(StatisticsCategory::openInvoices);
  EXPECT_EQ(yearDocument(2025)["openInvoices"], 1);
}

TEST_F(StatisticsRepo, MonthlyCountsOfCollections) {
  ManualClock clock(at(2025, 2, 14));
  for (int i = 0; i < 2; ++i)
    server->createDocument(shopDb, ids::jobs, "unique()", Json::object(), std::nullopt);
  clock.setMicros(at(2025, 12, 31));
  server->createDocument(shopDb, ids::jobs, "unique()", Json::object(), std::nullopt);
  clock.setMicros(at(2024, 12, 31));
  server->createDocument(shopDb, ids::jobs, "unique()", Json::object(), std::nullopt);
  clock.setMicros(at(2025, 6, 1));

  auto counts = repo->getMonthlyCountsOfCollection(StatisticsCategory::newJobs);
  EXPECT_EQ(counts, (std::vector<long long>{0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(repo->getMonthlyCountsOfCollection(StatisticsCategory::newCustomers),
            std::vector<long long>(12, 0));
  EXPECT_THROW(repo->getMonthlyCountsOfCollection(StatisticsCategory::sales), NotImplementedError);
}

}  // namespace
}  // namespace korvanto::test

namespace korvanto::test {
namespace {

TEST_F(StatisticsRepo, StreamGivesEmptyElementForUnreadableDocuments) {
  std::mutex m;
  std::vector<std::optional<StatisticDocument>> seen;
  auto sub = repo->statistics([&](std::optional<StatisticDocument> d) {
    std::lock_guard lock(m);
    seen.push_back(std::move(d));
  });
  auto doc = repo->loadStatisticDocument();
  asOldShop([&] {
    server->updateDocument(shopDb, ids::statistics, doc.id, Json{{"newJobs", "kaputt"}},
                           std::nullopt);
  });
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(m);
    return seen.size() >= 2;
  }));
  sub.cancel();
  std::lock_guard lock(m);
  ASSERT_TRUE(seen[0].has_value());
  EXPECT_EQ(seen[0]->id, doc.id);
  EXPECT_FALSE(seen[1].has_value());
}

}  // namespace
}  // namespace korvanto::test
