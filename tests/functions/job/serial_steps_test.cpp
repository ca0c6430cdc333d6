// The server's serial steps (claims, series, the job save's commit and undo) and the job
// save's journal, on a provisioned shop.
#include <gtest/gtest.h>

#include <QDir>
#include <thread>

#include "core/clock.h"
#include "functions/job/job_fixture.h"
#include "packages/job_repository/job_save_journal.h"
#include "packages/job_repository/start_recovery.h"
#include "packages/loaner_repository/appwrite_loaner_repository.h"
#include "packages/loaner_repository/entities/loaner_entity.h"
#include "packages/part_repository/appwrite_part_repository.h"
#include "packages/part_repository/entities/individual_part_entity.h"
#include "packages/part_repository/entities/part_entity.h"
#include "packages/repository_frame/serial_steps.h"
#include "packages/storage_place_repository/appwrite_storage_place_repository.h"
#include "packages/storage_place_repository/entities/storage_place_entity.h"

namespace korvanto::test {
namespace {

Job jobCalled(const std::string& id, const std::string& number) {
  Job j = jobWith(number);
  j.id = id;
  return j;
}

std::string refusal(const std::function<void()>& f) {
  try {
    f();
  } catch (const FunctionError& e) {
    return e.what();
  } catch (const backend::BackendException& e) {
    return "backend " + std::to_string(e.code());
  }
  return "";
}

class SerialSteps : public JobTest {
 protected:
  std::string place, loaner, part, unit;

  void SetUp() override {
    JobTest::SetUp();
    StoragePlaceEntity s;
    s.name = "A1";
    place = create(ids::storagePlaces, s.toJson()).at("$id").get<std::string>();
    LoanerEntity l;
    l.name = "Leihgerät 1";
    loaner = create(ids::loaners, l.toJson()).at("$id").get<std::string>();
    PartEntity p;
    p.name = "Akku";
    p.warnAt = 0;
    part = create(ids::parts, p.toJson()).at("$id").get<std::string>();
    IndividualPartEntity u;
    u.partInfoId = part;
    unit = create(ids::individualParts, u.toJson()).at("$id").get<std::string>();
  }
  backend::Functions functions() { return backend::Functions(user); }
  long long fileCount() {
    return QDir(QString::fromStdString(dir.path() + "/files/" + ids::jobHistoryImages))
        .entryList(QDir::Files | QDir::Hidden)
        .size();
  }
};

TEST_F(SerialSteps, OnlyTheShopsOwnTeamIsServed) {
  server->createTeam("andere", "Andere Werkstatt");
  server->createUser("ohneteam@example.de", "passwort123", "Ohne Team");
  auto noTeam = guest();
  noTeam->createEmailPasswordSession("ohneteam@example.de", "passwort123");
  struct Case {
    const char* who;
    std::shared_ptr<backend::EmbeddedBackend> client;
    std::string refused;
  };
  const std::vector<Case> cases{
      {"account of another team", member("andere", "fremd@example.de"),
       "Kein Zugriff auf die Daten dieses Shops."},
      {"account in no team", noTeam, "Kein Zugriff auf die Daten dieses Shops."},
      {"guest", guest(), "backend 401"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    EXPECT_EQ(refusal([&] {
                AppwriteStoragePlaceRepository(c.client).useStoragePlace(place,
                                                                         jobCalled("j1", "1"));
              }),
              c.refused);
  }
  EXPECT_TRUE(get(ids::storagePlaces, place).at("jobID").is_null());
}

TEST_F(SerialSteps, MalformedRequestsChangeNothing) {
  AppwriteStatisticsRepository statistics{backend::Databases(user), backend::Realtime(user)};
  const auto document = statistics.loadStatisticDocument().id;
  struct Case {
    const char* what;
    std::string action;
    Json body;
  };
  const std::vector<Case> cases{
      {"unknown action", "allesLoeschen", Json::object()},
      {"id of the wrong kind", "takeStoragePlace", Json{{"placeId", 5}, {"jobID", "j1"}}},
      {"no job", "takeStoragePlace", Json{{"placeId", place}}},
      {"month out of range", "statistics",
       Json{{"documentId", document}, {"attribute", "newJobs"}, {"slot", 12}, {"amount", 1}}},
      {"part of a job counted", "statistics",
       Json{{"documentId", document}, {"attribute", "newJobs"}, {"slot", 0}, {"amount", 0.5}}},
      {"not a series", "statistics",
       Json{{"documentId", document}, {"attribute", "mostCommonPlz"}, {"slot", 0}, {"amount", 1}}},
      {"counter steps of the wrong form", "commitJobSave",
       Json{{"holder", "j1"}, {"faults", Json::array({"f1"})}}},
      {"job that is not the holder", "commitJobSave",
       Json{{"holder", "j1"}, {"job", {{"id", "j2"}, {"create", true}, {"data", Json::object()}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(refusal([&] { frame::runSerialStep(functions(), c.action, c.body); }).empty());
  }
  EXPECT_TRUE(get(ids::storagePlaces, place).at("jobID").is_null());
  EXPECT_EQ(server->listDocuments(shopDb, ids::jobs, {}).total, 0);
  EXPECT_FALSE(server->getDocument(shopDb, ids::statistics, document, {}).contains("newJobs"));
}

// A place, a loaner and a part unit each go to one job: the same job may take them again,
// another job is refused with a German text or left without the unit.
TEST_F(SerialSteps, ClaimsAreWonByOneJobOnly) {
  const Job a = jobCalled("auftrag-a", "100"), b = jobCalled("auftrag-b", "101");
  AppwriteStoragePlaceRepository places(user);
  places.useStoragePlace(place, a);
  places.useStoragePlace(place, a);
  EXPECT_EQ(refusal([&] { places.useStoragePlace(place, b); }),
            "Der Lagerplatz \"A1\" ist bereits durch Auftrag 100 belegt. Bitte einen anderen "
            "Lagerplatz wählen.");
  EXPECT_EQ(get(ids::storagePlaces, place).at("jobID"), "auftrag-a");

  AppwriteLoanerRepository loaners(user);
  loaners.useLoaner(loaner, a, "Erika");
  EXPECT_EQ(loaners.useLoaner(loaner, a, "Erika").historie->size(), 1u);  // no second line
  EXPECT_EQ(refusal([&] { loaners.useLoaner(loaner, b, "Max"); }),
            "Das Leihgerät \"Leihgerät 1\" ist bereits an Auftrag 100 ausgegeben. Bitte ein "
            "anderes Leihgerät wählen.");
  EXPECT_EQ(loaners.freeLoaner(loaner, a, "Erika").historie->size(), 2u);
  EXPECT_EQ(loaners.useLoaner(loaner, b, "Max").jobID, "auftrag-b");

  AppwritePartRepository parts(user);
  EXPECT_EQ(parts.useParts({unit}, {.jobTarget = true, .targetId = a.id, .targetNumber = "100"}),
            std::vector<std::string>{unit});
  EXPECT_TRUE(
      parts.useParts({unit}, {.jobTarget = true, .targetId = b.id, .targetNumber = "101"}).empty());
  EXPECT_EQ(parts.useParts({unit}, {.jobTarget = true, .targetId = a.id, .targetNumber = "100"}),
            std::vector<std::string>{unit});
  EXPECT_EQ(get(ids::individualParts, unit).at("targetId"), "auftrag-a");
  EXPECT_EQ(get(ids::parts, part).at("availableCount"), 0);
}

TEST_F(SerialSteps, ASaveNamingAUnitOfAnotherJobFailsAndTakesNothing) {
  AppwritePartRepository(user).useParts({unit}, {.jobTarget = true, .targetId = "auftrag-a"});
  Store store;
  store.useStoragePlaces = true;
  repo->mail.sendJobEmail = [](auto&&...) {};
  Job job = jobWith("");
  job.storagePlaceId = place;
  job.usedParts = {unit};
  const std::string text = [&] {
    try {
      repo->createJob(job, Customer{}, Device{}, "Erika", store, {});
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string();
  }();
  EXPECT_NE(text.find("ist bereits einem anderen Auftrag oder einer Rechnung zugeordnet"),
            std::string::npos)
      << text;
  EXPECT_TRUE(get(ids::storagePlaces, place).at("jobID").is_null());
  EXPECT_EQ(get(ids::individualParts, unit).at("targetId"), "auftrag-a");
  EXPECT_EQ(server->listDocuments(shopDb, ids::jobs, {}).total, 0);
  EXPECT_EQ(server->listDocuments(shopDb, ids::jobSaveJournal, {}).total, 0);
}

TEST_F(SerialSteps, ADeletedJobStopsCountingAndGivesBackPlaceAndLoaner) {
  Error fault;
  fault.name = "Displaybruch";
  fault = Error::fromEntity(ErrorEntity::fromJson(create(ids::faults, fault.toEntity().toJson())));
  Store store;
  store.useStoragePlaces = true;
  repo->mail.sendJobEmail = [](auto&&...) {};
  Job job = jobWith("");
  job.error = {fault};
  job.storagePlaceId = place;
  job.loanerID = loaner;
  job.usedParts = {unit};
  const auto saved = repo->createJob(job, Customer{}, Device{}, "Erika", store, {});
  EXPECT_EQ(get(ids::faults, fault.id).at("timesUsed"), 1);

  repo->deleteJob(saved);
  EXPECT_EQ(server->listDocuments(shopDb, ids::jobs, {}).total, 0);
  EXPECT_EQ(get(ids::faults, fault.id).at("timesUsed"), 0);
  EXPECT_EQ(server->listDocuments(shopDb, ids::manufacturers, {}).documents.at(0).at("timesUsed"),
            0);
  EXPECT_TRUE(get(ids::storagePlaces, place).at("jobID").is_null());
  EXPECT_EQ(get(ids::loaners, loaner).at("issued"), false);
  EXPECT_EQ(get(ids::individualParts, unit).at("used"), true);  // the part was used up
  AppwriteStatisticsRepository statistics{backend::Databases(user), backend::Realtime(user)};
  EXPECT_EQ(statistics.loadStatisticDocument().newJobs.at(
                static_cast<std::size_t>(DateTime::now().month() - 1)),
            0);
  // A job that is gone already: the deletion fails and changes nothing.
  EXPECT_EQ(refusal([&] { repo->deleteJob(saved); }), "backend 404");
  EXPECT_EQ(get(ids::faults, fault.id).at("timesUsed"), 0);
}

TEST_F(SerialSteps, SeriesChangesOfTwoProgramsAtOnceAreAllCounted) {
  auto second = guest();
  second->createEmailPasswordSession("inhaber@example.de", "passwort123");
  auto work = [](std::shared_ptr<backend::BackendClient> client) {
    AppwriteStatisticsRepository r{backend::Databases(client), backend::Realtime(client)};
    for (int i = 0; i < 25; ++i) {
      r.incrementStatisticsValue(StatisticsCategory::newJobs);
      r.incrementDoubleStatisticsValue(StatisticsCategory::sales, 0.5);
      r.incrementStatisticsKeyValue(StatisticsCategory::workerStatistics, "w1");
    }
  };
  std::thread a(work, user), b(work, second);
  a.join();
  b.join();
  AppwriteStatisticsRepository statistics{backend::Databases(user), backend::Realtime(user)};
  const auto doc = statistics.loadStatisticDocument();
  const auto slot = static_cast<std::size_t>(DateTime::now().month() - 1);
  EXPECT_EQ(doc.newJobs.at(slot), 50);
  EXPECT_DOUBLE_EQ(doc.sales.at(slot), 25.0);
  EXPECT_EQ(doc.workerStatistics.at(0).second.at(slot), 50);
  // one document for the year, also when both programs started it
  EXPECT_EQ(server->listDocuments(shopDb, ids::statistics, {}).total, 1);
}

// ---- the journal ----

class SaveJournal : public SerialSteps {
 protected:
  // An entry as a program left it when it was killed after taking the place, issuing
  // the loaner, booking the unit and uploading one picture.
  std::string interruptedSave(const std::string& writer, long long until) {
    const Job job = jobCalled("verwaist", "77");
    AppwriteStoragePlaceRepository(user).useStoragePlace(place, job);
    AppwriteLoanerRepository(user).useLoaner(loaner, job, "Erika");
    AppwritePartRepository(user).useParts({unit}, {.jobTarget = true, .targetId = job.id});
    const std::string picture = job_journal::newDocumentId();
    storage().createFile(ids::jobHistoryImages, picture, "bild.jpg", "\xff\xd8");
    JobSaveHoldings take{{place}, {loaner}, {unit}, {picture}};
    return server
        ->createDocument(shopDb, ids::jobSaveJournal, "unique()",
                         Json{{"jobID", job.id},
                              {"jobNumber", job.number},
                              {"worker", "Erika"},
                              {"writer", writer},
                              {"until", until},
                              {"state", "open"},
                              {"take", json::encodeText(take.toJson())},
                              {"took", "{}"}},
                         std::nullopt)
        .at("$id")
        .get<std::string>();
  }
  void expectAllGivenBack() {
    EXPECT_TRUE(get(ids::storagePlaces, place).at("jobID").is_null());
    auto l = get(ids::loaners, loaner);
    EXPECT_EQ(l.at("issued"), false);
    EXPECT_EQ(l.at("historie").size(), 2u);
    EXPECT_EQ(get(ids::individualParts, unit).at("used"), false);
    EXPECT_EQ(get(ids::parts, part).at("availableCount"), 1);
    EXPECT_EQ(fileCount(), 0);
    EXPECT_EQ(server->listDocuments(shopDb, ids::jobSaveJournal, {}).total, 0);
  }
  long long later() { return static_cast<long long>(nowMicros()) + job_journal::kSaveLeaseMicros; }
};

TEST_F(SaveJournal, ASaveOfAProgramThatIsGoneIsUndoneOnceByTheNextSave) {
  std::string writer = job_journal::writerId();
  writer = writer.substr(0, writer.find('/')) + "/999999999/1";  // no such process
  interruptedSave(writer, later());
  EXPECT_TRUE(job_journal::writerGone(writer));
  EXPECT_FALSE(job_journal::writerGone(job_journal::writerId()));

  Store store;
  store.useStoragePlaces = true;
  repo->mail.sendJobEmail = [](auto&&...) {};
  Job next = jobWith("");
  next.storagePlaceId = place;  // the place is free again for the next job
  const auto saved = repo->createJob(next, Customer{}, Device{}, "Max", store, {});
  EXPECT_EQ(get(ids::storagePlaces, place).at("jobID"), saved.id);
  AppwriteStoragePlaceRepository(user).freeStoragePlace(place);
  expectAllGivenBack();
  EXPECT_EQ(repo->finishInterruptedSaves(), 0);
  EXPECT_EQ(get(ids::loaners, loaner).at("historie").size(), 2u);  // given back once
}

TEST_F(SaveJournal, AfterSignInTheSaveOfAKilledProgramIsUndoneBeforeAnyNewSave) {
  std::string writer = job_journal::writerId();
  writer = writer.substr(0, writer.find('/')) + "/999999999/1";  // killed mid-save
  interruptedSave(writer, later());
  ASSERT_EQ(get(ids::storagePlaces, place).at("jobID"), "verwaist");
  const std::shared_ptr<JobRepository> jobs(repo.get(), [](JobRepository*) {});
  StartRecovery recovery(jobs);
  recovery.storeLoaded(shopDb);  // as the program does once the shop is loaded
  recovery.wait();
  expectAllGivenBack();
  interruptedSave(writer, later());
  recovery.storeLoaded(shopDb);  // once per shop: a second state of the same shop runs nothing
  recovery.wait();
  EXPECT_EQ(get(ids::storagePlaces, place).at("jobID"), "verwaist");
}

TEST_F(SaveJournal, ASaveThatMayStillRunIsLeftAloneUntilItsTimeIsUp) {
  ManualClock clock(nowMicros());
  interruptedSave(job_journal::writerId(), later());  // this very program, still running
  EXPECT_EQ(repo->finishInterruptedSaves(), 0);
  EXPECT_EQ(get(ids::storagePlaces, place).at("jobID"), "verwaist");
  clock.advanceMicros(job_journal::kSaveLeaseMicros + 1'000'000);
  EXPECT_EQ(repo->finishInterruptedSaves(), 1);
  expectAllGivenBack();
}

TEST_F(SaveJournal, AnUndoneSaveCanNoLongerCommit) {
  const std::string entry = interruptedSave(job_journal::writerId(), later());
  job_journal::Journal journal(user);
  journal.undo(entry);
  expectAllGivenBack();
  journal.undo(entry);  // a second undo finds nothing to do
  EXPECT_EQ(get(ids::loaners, loaner).at("historie").size(), 2u);

  const std::string again = interruptedSave(job_journal::writerId(), later());
  frame::runSerialStep(functions(), "abandonJobSave", Json{{"journalId", again}});
  EXPECT_EQ(refusal([&] {
              journal.commit(Json{
                  {"journalId", again},
                  {"holder", "verwaist"},
                  {"job", {{"id", "verwaist"}, {"create", true}, {"data", {{"number", "77"}}}}}});
            }),
            "Der Auftrag wurde nicht gespeichert: der Speichervorgang wurde abgebrochen.");
  EXPECT_EQ(server->listDocuments(shopDb, ids::jobs, {}).total, 0);
}

// A shop provisioned before the journal existed gets its collection at the first save.
TEST_F(SaveJournal, AnOlderShopGetsTheJournalAtItsFirstSave) {
  server->createDatabase("alt", "Alte Werkstatt", teamId);
  for (const char* c : ids::shopCollections)
    if (std::string(c) != ids::jobSaveJournal) server->createCollection("alt", c, c);
  StoreContext::set("alt", storeId);
  StoragePlaceEntity s;
  s.name = "B1";
  const auto oldPlace =
      server->createDocument("alt", ids::storagePlaces, "unique()", s.toJson(), std::nullopt)
          .at("$id")
          .get<std::string>();
  Store store;
  store.useStoragePlaces = true;
  repo->mail.sendJobEmail = [](auto&&...) {};
  Job job = jobWith("");
  job.storagePlaceId = oldPlace;
  const auto saved = repo->createJob(job, Customer{}, Device{}, "Max", store, {});
  EXPECT_EQ(server->getDocument("alt", ids::storagePlaces, oldPlace, {}).at("jobID"), saved.id);
  EXPECT_EQ(server->listDocuments("alt", ids::jobSaveJournal, {}).total, 0);
}

}  // namespace
}  // namespace korvanto::test
