#include <gtest/gtest.h>

#include "functions/job/job_fixture.h"
#include "packages/statistics_repository/models/statistic_document.h"

namespace korvanto::test {
namespace {

std::vector<std::string> numbers(const std::vector<Job>& jobs) {
  std::vector<std::string> out;
  for (const auto& j : jobs) out.push_back(j.number);
  return out;
}

class JobReads : public JobTest {
 protected:
  void seed() {
    auto a = jobWith("1001", "iPhone 12");
    a.branchID = "b1";
    a.worker = "w1";
    a.customerId = "c1";
    auto b = jobWith("1002", "Galaxy S21");
    b.manufacturer = "Samsung";
    b.archived = true;
    b.branchID = "b2";
    auto c = jobWith("1003", "iPhone 13 Pro");
    c.worker = "w1";
    auto d = jobWith("1004", "Pixel 7");
    d.manufacturer = "Google";
    d.branchID = "";
    d.customer = "Hans Müller c1";
    for (auto& j : {a, b, c, d}) storedJob(j);
  }
};

TEST_F(JobReads, QueryNarrowsBySearchWordsArchiveBranchWorkerCustomerAndManufacturer) {
  seed();
  struct Case {
    const char* name;
    std::string text;
    bool archived;
    JobQueryOptions options;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases{
      {"empty text: open jobs, newest first", "", false, {}, {"1004", "1003", "1001"}},
      {"blanks only add no filter", "   ", false, {}, {"1004", "1003", "1001"}},
      {"one word, case-insensitive", "iphone", false, {}, {"1003", "1001"}},
      {"every word must match", "iphone  pro", false, {}, {"1003"}},
      {"a quoted phrase stays one word", "\"iPhone 13\"", false, {}, {"1003"}},
      {"archived switch lists archived jobs too", "", true, {}, {"1004", "1003", "1002", "1001"}},
      {"showAllJobs lists archived jobs too",
       "",
       false,
       {.showAllJobs = true},
       {"1004", "1003", "1002", "1001"}},
      {"branch: its jobs and those of no branch",
       "",
       true,
       {.branchId = "b1", .showAllBranches = false},
       {"1004", "1003", "1001"}},
      {"branch filter needs a branch id",
       "",
       false,
       {.showAllBranches = false},
       {"1004", "1003", "1001"}},
      {"only my jobs", "", false, {.showOnlyMyJobs = true, .workerId = "w1"}, {"1003", "1001"}},
      {"only my jobs needs a worker id",
       "",
       false,
       {.showOnlyMyJobs = true},
       {"1004", "1003", "1001"}},
      {"customer id", "", false, {.customerId = "c1"}, {"1001"}},
      {"manufacturer", "", true, {.manufacturer = "Samsung"}, {"1002"}},
  };
  for (const auto& c : cases) {
    auto page = repo->queryJobs(c.text, c.archived, c.options);
    EXPECT_EQ(numbers(page.items), c.expected) << c.name;
    EXPECT_EQ(page.total, static_cast<long long>(c.expected.size())) << c.name;
  }
  auto counted = repo->queryJobs("", true, {.count = 1});
  EXPECT_EQ(counted.total, 4);
  EXPECT_EQ(counted.items.size(), 1u);
}

TEST_F(JobReads, QueryFindsJobsWithAFault) {
  Error fault;
  fault.index = 3;
  fault.name = "Displaybruch";
  fault.timesUsed = 7;
  fault.id = create(ids::faults, fault.toEntity().toJson()).at("$id").get<std::string>();
  auto with = jobWith("1001");
  with.error = {fault};
  storedJob(with);
  storedJob(jobWith("1002"));
  fault.timesUsed = 9;  // the counter is not part of the match
  EXPECT_EQ(numbers(repo->queryJobs("", false, {.error = fault}).items),
            std::vector<std::string>{"1001"});
}

TEST_F(JobReads, StatusesAreFetchedOncePerIdAndCachedForFiveMinutes) {
  auto open = status("Offen", 0);
  auto done = status("Fertig", 9);
  for (auto [n, id] :
       {std::pair{"1", open.id}, {"2", open.id}, {"3", done.id}, {"4", std::string("gelöscht")}}) {
    auto j = jobWith(n);
    j.statusId = id;
    storedJob(j);
  }
  storedJob(jobWith("5"));

  auto page = repo->queryJobs("", false);
  ASSERT_EQ(numbers(page.items), (std::vector<std::string>{"5", "4", "3", "2", "1"}));
  EXPECT_FALSE(page.items[0].status);  // no status id
  EXPECT_FALSE(page.items[1].status);  // status that cannot be read: logged, job still listed
  EXPECT_EQ(page.items[2].status, done);
  EXPECT_EQ(page.items[3].status, open);
  EXPECT_EQ(page.items[4].status, open);
  EXPECT_EQ(edge->statusReads.load(), 3);  // open, done and the missing one, each once

  repo->queryJobs("", false);
  EXPECT_EQ(edge->statusReads.load(), 4);  // only the missing one is asked again

  // An expired entry is fetched again.
  cache().update<StatusCache>(kStatusCacheKey, [&](StatusCache& map) {
    map.at(open.id).expiry = DateTime::now().addMinutes(-1);
  });
  repo->queryJobs("", false);
  EXPECT_EQ(edge->statusReads.load(), 6);
}

TEST_F(JobReads, ReturnCardFindsTheNewestOpenJob) {
  for (auto [n, archived] : {std::pair{"1001", false}, {"1005", false}, {"1006", true}}) {
    auto j = jobWith(n);
    j.returnCard = "RK-7";
    j.archived = archived;
    storedJob(j);
  }
  auto found = repo->getJobByReturnCard("RK-7");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->number, "1005");
  EXPECT_FALSE(repo->getJobByReturnCard("RK-8"));
}

TEST_F(JobReads, ListAllStopsAtTheFirstShortPage) {
  for (int i = 0; i < 100; ++i) storedJob(jobWith(std::to_string(1000 + i)));
  auto all = repo->listAllJobs();
  ASSERT_EQ(all.size(), 100u);
  EXPECT_EQ(all.front().number, "1099");
  EXPECT_EQ(edge->jobLists.load(), 2);  // a full page, then an empty one
}

TEST_F(JobReads, CustomerJobsMatchByIdOrByTheEmbeddedCustomer) {
  auto a = jobWith("1");
  a.customerId = "kunde-1";
  auto b = jobWith("2");
  b.customer = R"({"$id":"kunde-1","firstName":"Erika"})";
  storedJob(a);
  storedJob(b);
  storedJob(jobWith("3"));
  auto page = repo->listJobsByCustomerId("kunde-1", 0);
  EXPECT_EQ(page.total, 2);
  ASSERT_EQ(page.items.size(), 2u);
  EXPECT_EQ(page.items[0].number, "2");

  Customer customer;
  customer.id = "kunde-2";
  customer.firstName = "Max";
  repo->updateJobCustomer(page.items[1].id, customer);
  auto changed = get(ids::jobs, page.items[1].id);
  EXPECT_NE(changed.at("customer").get<std::string>().find("Max"), std::string::npos);
  EXPECT_EQ(changed.at("modell"), "iPhone 12");
}

TEST_F(JobReads, StreamOfCreatedJobsPassesOnlyCreations) {
  std::mutex m;
  std::vector<std::optional<Job>> seen;
  auto sub = repo->job(
      [&](std::optional<Job> j) {
        std::lock_guard lock(m);
        seen.push_back(std::move(j));
      },
      true);
  auto stored = storedJob(jobWith("77"));
  server->updateDocument(shopDb, ids::jobs, stored.id, Json{{"notes", "x"}}, std::nullopt);
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(m);
    return seen.size() == 2;
  }));
  ASSERT_TRUE(seen[0]);
  EXPECT_EQ(seen[0]->number, "77");
  EXPECT_FALSE(seen[1]);
  sub.cancel();
  sub.cancel();  // twice is harmless
}

TEST_F(JobReads, HistoryPicturesThatCannotBeReadAreLeftOut) {
  auto file = storage().createFile(ids::jobHistoryImages, "unique()", "a.jpg", "JPEGDATA");
  const auto id = file.at("$id").get<std::string>();
  auto images = repo->downloadHistorieImages({id, "fehlt"});
  EXPECT_EQ(images, (std::map<std::string, std::string>{{id, "JPEGDATA"}}));
  EXPECT_TRUE(repo->downloadHistorieImages({}).empty());
  EXPECT_THROW(repo->downloadSignature("fehlt"), backend::BackendException);
}

TEST_F(JobReads, DeliveryTargetsAreSearchedOverAllAddressFields) {
  for (auto [firm, city] :
       {std::pair{"Phonedoc GmbH", "10115 Berlin"}, {"Reparatur Nord", "20095 Hamburg"}}) {
    DeliveryTarget t;
    t.firm = firm;
    t.street = "Hauptstraße 1";
    t.plzCity = city;
    create(ids::deliveryTargets, t.toJson());
  }
  EXPECT_EQ(repo->queryDeliveryTargets("").total, 2);
  auto found = repo->queryDeliveryTargets("hauptstraße hamburg");
  ASSERT_EQ(found.items.size(), 1u);
  EXPECT_EQ(found.items[0].firm, "Reparatur Nord");
  repo->deleteDeliveryTarget(found.items[0].id);
  EXPECT_EQ(repo->queryDeliveryTargets("").total, 1);
}

TEST_F(JobReads, DeleteLowersNewJobsInTheMonthOfCreationOfThisYearOnly) {
  AppwriteStatisticsRepository statistics{backend::Databases(user), backend::Realtime(user)};
  statistics.incrementStatisticsValue(StatisticsCategory::newJobs, 2);
  statistics.incrementStatisticsValue(StatisticsCategory::newJobs, 2);
  const int year = DateTime::now().year();
  // the series is this year's: a job of an earlier year was never counted in it
  struct Case {
    int year;
    long long left;
  } cases[] = {{year - 1, 2}, {year, 1}};
  for (const auto& c : cases) {
    auto job = storedJob(jobWith(std::to_string(c.year)));
    job.createdAt = DateTime::local(c.year, 3, 15, 12);
    repo->deleteJob(job);
    EXPECT_THROW(repo->getJobById(job.id), backend::BackendException);
    auto series = statistics.loadStatisticDocument(StatisticsCategory::newJobs)
                      .value(StatisticsCategory::newJobs);
    EXPECT_EQ(series.at(2), c.left) << c.year;
  }
}

}  // namespace
}  // namespace korvanto::test
