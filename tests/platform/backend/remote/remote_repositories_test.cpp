// The repository paths that matter most, run on the embedded client and again on a
// remote client through the loopback server: the same results either way.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

#include "packages/part_repository/entities/individual_part_entity.h"
#include "packages/part_repository/entities/part_entity.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"
#include "packages/statistics_repository/models/statistic_document.h"
#include "packages/storage_place_repository/entities/storage_place_entity.h"
#include "platform/backend/remote/remote_fixture.h"

namespace korvanto::test {
namespace {

class OverBothBackends : public BothBackends {
 protected:
  Store store;
  Customer customer;
  Device device;
  Status accepted;

  void SetUp() override {
    BothBackends::SetUp();
    store.useStoragePlaces = true;
    store.jobEmail = "Hallo {vorname}";
    customer.id = "kunde-1";
    customer.firstName = "Erika";
    customer.lastName = "Muster";
    accepted = status("Angenommen", 0);
    server->updateDocument(ids::globalDatabase, ids::stores, storeId, Json{{"jobNumber", 41}},
                           std::nullopt);
  }

  std::unique_ptr<AppwriteJobRepository> jobsOver(std::shared_ptr<backend::BackendClient> c) {
    auto r = std::make_unique<AppwriteJobRepository>(std::move(c));
    r->mail.sendJobEmail = [](auto&&...) {};
    r->mail.sendKVAEmail = [](auto&&...) {};
    r->mail.sendStatusNotificationEmail = [](auto&&...) {};
    return r;
  }
};

TEST_P(OverBothBackends, JobSaveTakesTheNumberAndEverythingAroundTheJob) {
  StoragePlaceEntity placeEntity;
  placeEntity.name = "A1";
  const auto place = create(ids::storagePlaces, placeEntity.toJson()).at("$id").get<std::string>();
  PartEntity partEntity;
  partEntity.name = "Display";
  partEntity.availableCount = 1;
  const auto part = create(ids::parts, partEntity.toJson()).at("$id").get<std::string>();
  IndividualPartEntity unitEntity;
  unitEntity.partInfoId = part;
  const auto unit = create(ids::individualParts, unitEntity.toJson()).at("$id").get<std::string>();
  const auto code = shortCodeFor(unit);
  server->updateDocument(shopDb, ids::individualParts, unit, Json{{"short", code}}, std::nullopt);
  Error fault;
  fault.name = "Displaybruch";
  fault.index = 1;
  fault = Error::fromEntity(ErrorEntity::fromJson(create(ids::faults, fault.toEntity().toJson())));

  Job job = jobWith("");
  job.status = accepted;
  job.statusId = accepted.id;
  job.statusName = accepted.name;
  job.storagePlaceId = place;
  job.storage = "A1";
  job.usedParts = {code};
  job.error = {fault};
  job.historie = std::vector<JobHistorie>{JobHistorie::empty().copyWith(
      {.imageAdder = std::vector<std::string>{"\xff\xd8JPEG"}, .message = "Foto"})};
  auto jobs = jobsOver(client);
  const auto created = jobs->createJob(job, customer, device, "Erika", store, {});

  EXPECT_EQ(created.number, "42");
  EXPECT_EQ(storeDocument().at("jobNumber"), 42);
  EXPECT_EQ(get(ids::storagePlaces, place).at("jobID"), created.id);
  EXPECT_EQ(get(ids::individualParts, unit).at("used"), true);
  EXPECT_EQ(get(ids::parts, part).at("availableCount"), 0);
  EXPECT_EQ(get(ids::faults, fault.id).at("timesUsed"), 1);
  AppwriteStatisticsRepository statistics(client);
  EXPECT_EQ(statistics.loadStatisticDocument(StatisticsCategory::newJobs)
                .value(StatisticsCategory::newJobs)
                .at(DateTime::now().month() - 1),
            1);
  const auto stored = jobs->getJobById(created.id);
  ASSERT_TRUE(stored.historie);
  ASSERT_FALSE(stored.historie->empty());
  const auto& picture = stored.historie->back();
  EXPECT_EQ(picture.message, "Foto");
  ASSERT_EQ(picture.imageIDs.size(), 1u);
  EXPECT_EQ(backend::Storage(client).getFileDownload(ids::jobHistoryImages, picture.imageIDs[0]),
            "\xff\xd8JPEG");
  EXPECT_EQ(server->listDocuments(shopDb, ids::jobSaveJournal, {}).total, 0);
}

TEST_P(OverBothBackends, TwoProgramsCreatingAtOnceNeverShareANumber) {
  store.useStoragePlaces = false;
  std::vector<std::string> numbers[2];
  auto run = [&](std::shared_ptr<backend::BackendClient> c, std::vector<std::string>& out) {
    auto jobs = jobsOver(std::move(c));
    for (int i = 0; i < 5; ++i)
      out.push_back(jobs->createJob(jobWith(""), customer, device, "Erika", store, {}).number);
  };
  std::thread a(run, client, std::ref(numbers[0]));
  std::thread b(run, secondClient(), std::ref(numbers[1]));
  a.join();
  b.join();
  std::set<std::string> all(numbers[0].begin(), numbers[0].end());
  all.insert(numbers[1].begin(), numbers[1].end());
  EXPECT_EQ(all.size(), 10u);
  EXPECT_EQ(storeDocument().at("jobNumber"), 51);
  EXPECT_EQ(jobsOver(client)->getNextJobNumber(), 52);
}

TEST_P(OverBothBackends, StreamOfCreatedJobsPassesOnlyCreations) {
  std::mutex m;
  std::vector<std::optional<Job>> seen;
  auto sub = jobsOver(client)->job(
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
  server->updateDocument(shopDb, ids::jobs, stored.id, Json{{"notes", "y"}}, std::nullopt);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::lock_guard lock(m);
  EXPECT_EQ(seen.size(), 2u);
}

TEST_P(OverBothBackends, CountersMoveAtomicallyWithinTheirBounds) {
  backend::Databases db(client);
  const auto id = create(ids::statistics, Json{{"openInvoices", 1}}).at("$id").get<std::string>();
  EXPECT_EQ(db.incrementDocumentAttribute(shopDb, ids::statistics, id, "openInvoices", 2, 3)
                .at("openInvoices"),
            3);
  EXPECT_EQ(db.decrementDocumentAttribute(shopDb, ids::statistics, id, "openInvoices", 3, 0)
                .at("openInvoices"),
            0);
  EXPECT_EQ(
      db.incrementDocumentAttribute(shopDb, ids::statistics, id, "warningParts").at("warningParts"),
      1);
  struct Case {
    const char* what;
    std::function<void(const backend::Databases&)> call;
  };
  const Case cases[] = {
      {"over the maximum",
       [&](auto& d) {
         d.incrementDocumentAttribute(shopDb, ids::statistics, id, "openInvoices", 4, 3);
       }},
      {"under the minimum",
       [&](auto& d) {
         d.decrementDocumentAttribute(shopDb, ids::statistics, id, "openInvoices", 1, 0);
       }},
      {"not positive",
       [&](auto& d) {
         d.incrementDocumentAttribute(shopDb, ids::statistics, id, "openInvoices", 0);
       }},
      {"unknown attribute",
       [&](auto& d) { d.incrementDocumentAttribute(shopDb, ids::statistics, id, "n", 1); }},
      {"missing document",
       [&](auto& d) {
         d.incrementDocumentAttribute(shopDb, ids::statistics, "fehlt", "openInvoices", 1);
       }},
  };
  auto failure = [](const std::function<void()>& call) -> std::optional<backend::BackendException> {
    try {
      call();
    } catch (const backend::BackendException& e) {
      return e;
    }
    return std::nullopt;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The embedded backend's own answer is the one to match.
    const auto expected = failure([&] { c.call(backend::Databases(user)); });
    const auto actual = failure([&] { c.call(db); });
    ASSERT_TRUE(expected && actual);
    EXPECT_EQ(actual->code(), expected->code());
    EXPECT_EQ(actual->type(), expected->type());
    EXPECT_EQ(actual->message(), expected->message());
  }
  EXPECT_EQ(get(ids::statistics, id).at("openInvoices"), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, OverBothBackends,
                         ::testing::Values(BackendKind::embedded, BackendKind::remote),
                         backendKindName);

}  // namespace
}  // namespace korvanto::test
