#include "functions/shop_fixture.h"
#include "packages/kva_repository/appwrite_kva_repository.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"

namespace korvanto::test {
namespace {

class KvaRepo : public ShopTest {
 protected:
  std::unique_ptr<AppwriteKvaRepository> repo;
  void SetUp() override {
    ShopTest::SetUp();
    repo = std::make_unique<AppwriteKvaRepository>(databases(), realtime());
  }
  static Kva make(const std::string& job, long long version, StatusType type, double price = 10,
                  const std::string& description = "") {
    Kva k;
    k.jobId = job;
    k.customerId = "c1";
    k.jobNumber = "120001";
    k.kvaPrice = price;
    k.kvaDescription = description;
    k.status = "KVA";
    k.statusType = type;
    k.version = version;
    k.date = DateTime::local(2025, 3, 1);
    return k;
  }
  double projectedSales() {
    return AppwriteStatisticsRepository(databases(), realtime())
        .loadStatisticDocument()
        .projectedSales;
  }
  static Status status(StatusType type) {
    Status s;
    s.name = "Neuer Status";
    s.type = type;
    return s;
  }
};

TEST_F(KvaRepo, PotentialEstimatesKeepTheNewestAskedOrAcceptedPerJob) {
  using enum StatusType;
  for (const auto& k :
       {make("a", 1, kvaAsked), make("b", 1, kvaAccepted, 10, "b1"), make("a", 2, kvaAccepted),
        make("c", 1, kvaAsked, 10, "first"), make("a", 3, kvaAsked), make("b", 2, kvaDeclinedTrash),
        make("c", 1, kvaAccepted, 10, "second"), make("d", 1, defaultStatus)})
    repo->createKva(k);

  auto kept = repo->listAllPotentialKvas();
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].jobId, "a");
  EXPECT_EQ(kept[0].version, 3);
  EXPECT_EQ(kept[1].kvaDescription, "b1");     // its newer estimate was declined
  EXPECT_EQ(kept[2].kvaDescription, "first");  // same version: the first gathered stays
}

TEST_F(KvaRepo, NewestEstimateOfAJob) {
  EXPECT_FALSE(repo->getMostRecentKva("leer").has_value());
  for (long long v : {2, 5, 1}) repo->createKva(make("job", v, StatusType::kvaAsked));
  repo->createKva(make("andere", 9, StatusType::kvaAsked));
  EXPECT_EQ(repo->getMostRecentKva("job")->version, 5);
  auto page = repo->listJobKvas("job", 2);
  EXPECT_EQ(page.total, 3);
  ASSERT_EQ(page.items.size(), 2u);
  EXPECT_EQ(page.items[1].version, 2);
}

TEST_F(KvaRepo, WritesKeepProjectedSalesInStep) {
  auto kva = repo->createKva(make("job", 1, StatusType::kvaAsked, 100));
  ASSERT_TRUE(kva.id);
  EXPECT_EQ(repo->getKvaById(*kva.id), kva);
  EXPECT_DOUBLE_EQ(projectedSales(), 100);

  struct Step {
    double price;
    double expected;
  };
  for (auto [price, expected] : {Step{100, 100}, Step{150, 150}, Step{80, 80}}) {
    auto changed = kva;
    changed.kvaPrice = price;
    EXPECT_DOUBLE_EQ(repo->updateKva(changed, *kva.id).kvaPrice, price);
    EXPECT_DOUBLE_EQ(projectedSales(), expected) << price;
    kva = changed;
  }

  auto accepted = repo->changeKvaStatus(kva, status(StatusType::kvaAccepted));
  EXPECT_EQ(accepted.statusType, StatusType::kvaAccepted);
  EXPECT_EQ(accepted.status, "Neuer Status");
  EXPECT_DOUBLE_EQ(projectedSales(), 80);
  repo->changeKvaStatus(kva, status(StatusType::kvaDeclinedTrash));
  EXPECT_DOUBLE_EQ(projectedSales(), 0);
  EXPECT_EQ(repo->getKvaById(*kva.id).statusType, StatusType::kvaDeclinedTrash);
}

TEST_F(KvaRepo, EstimateWithoutIdIsNotWritten) {
  auto stored = repo->createKva(make("job", 1, StatusType::kvaAsked, 50));
  auto unsaved = make("job", 2, StatusType::kvaAsked, 70);
  EXPECT_THROW(repo->updateKva(unsaved, *stored.id), std::runtime_error);
  EXPECT_THROW(repo->changeKvaStatus(unsaved, status(StatusType::kvaDeclinedReturn)),
               std::runtime_error);
  EXPECT_EQ(repo->getKvaById(*stored.id), stored);
  EXPECT_DOUBLE_EQ(projectedSales(), 50);
  EXPECT_THROW(repo->getKvaById("fehlt"), backend::BackendException);
}

}  // namespace
}  // namespace korvanto::test
