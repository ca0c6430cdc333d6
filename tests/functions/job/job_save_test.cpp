#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <map>
#include <set>
#include <thread>

#include "functions/job/job_fixture.h"
#include "packages/job_repository/job_changed.h"
#include "packages/loaner_repository/entities/loaner_entity.h"
#include "packages/maintenance_repository/entities/maintenance_entity.h"
#include "packages/part_repository/entities/individual_part_entity.h"
#include "packages/part_repository/entities/part_entity.h"
#include "packages/repository_frame/record_merge.h"
#include "packages/statistics_repository/models/statistic_document.h"
#include "packages/storage_place_repository/entities/storage_place_entity.h"

namespace korvanto::test {
namespace {

long long notices(const Job& job) {
  return std::count_if(job.historie->begin(), job.historie->end(),
                       [](const JobHistorie& h) { return h.message.rfind("Der Kunde", 0) == 0; });
}

struct Sent {
  std::string kind;
  std::string detail;
};

class JobSave : public JobTest {
 protected:
  Store store;
  Customer customer;
  Device device;
  Status accepted;
  std::string place, place2, loaner, unit, unitCode, partId, maintenance;
  Error fault1, fault2;
  std::vector<Sent> sent;

  void SetUp() override {
    JobTest::SetUp();
    store.useStoragePlaces = true;
    store.jobEmail = "Hallo {vorname}";
    store.kvaEmail = "KVA {auftragsnummer}";
    customer.id = "kunde-1";
    customer.firstName = "Erika";
    customer.lastName = "Muster";
    customer.email = "erika@example.de";
    accepted = status("Angenommen", 0, StatusType::defaultStatus, true);
    place = storagePlace("A1");
    place2 = storagePlace("A2");
    LoanerEntity l;
    l.name = "Leihgerät 1";
    loaner = create(ids::loaners, l.toJson()).at("$id").get<std::string>();
    PartEntity p;
    p.name = "Display";
    p.availableCount = 1;
    partId = create(ids::parts, p.toJson()).at("$id").get<std::string>();
    IndividualPartEntity u;
    u.partInfoId = partId;
    unit = create(ids::individualParts, u.toJson()).at("$id").get<std::string>();
    unitCode = shortCodeFor(unit);
    server->updateDocument(shopDb, ids::individualParts, unit, Json{{"short", unitCode}},
                           std::nullopt);
    fault1 = fault("Displaybruch", 1);
    fault2 = fault("Akku", 2);
    MaintenanceEntity m;
    m.customerSummary = "Erika Muster";
    m.start = DateTime::local(2024, 1, 10);
    m.lastMaintenance = m.start;
    m.nextMaintenance = DateTime::local(2024, 4, 9);
    m.repeatTime = 90;
    maintenance = create(ids::maintenances, m.toJson()).at("$id").get<std::string>();
    server->updateDocument(ids::globalDatabase, ids::stores, storeId, Json{{"jobNumber", 41}},
                           std::nullopt);
    repo->mail.sendJobEmail = [&](const std::string& t, const Job& j, const Customer&,
                                  const Device&, const Store&, const std::optional<CustomSMTP>&) {
      sent.push_back({"job", t + "|" + j.number});
    };
    repo->mail.sendKVAEmail = [&](const std::string& t, const std::optional<Kva>& k, const Job& j,
                                  const Customer&, const Store&, const std::optional<CustomSMTP>&) {
      sent.push_back({"kva", t + "|" + j.number + "|" + (k ? std::to_string(k->kvaPrice) : "-")});
    };
    repo->mail.sendStatusNotificationEmail = [&](const Job&, const Customer&, const Status& s,
                                                 const Store&, const std::optional<CustomSMTP>&,
                                                 const std::optional<std::string>& parcel,
                                                 const std::optional<std::string>& tracking) {
      sent.push_back(
          {"status", s.name + "|" + parcel.value_or("-") + "|" + tracking.value_or("-")});
    };
  }

  std::string storagePlace(const std::string& name) {
    StoragePlaceEntity s;
    s.name = name;
    return create(ids::storagePlaces, s.toJson()).at("$id").get<std::string>();
  }
  Error fault(const std::string& name, long long index) {
    Error e;
    e.name = name;
    e.index = index;
    return Error::fromEntity(ErrorEntity::fromJson(create(ids::faults, e.toEntity().toJson())));
  }
  long long counter() { return storeDocument().at("jobNumber").get<long long>(); }

  // A new job with a place, a loaner, one part unit, two faults and a new picture.
  Job typicalJob() {
    Job j = jobWith("");
    j.status = accepted;
    j.statusId = accepted.id;
    j.statusName = accepted.name;
    j.worker = "w1";
    j.storagePlaceId = place;
    j.storage = "A1";
    j.loanerID = loaner;
    j.usedParts = {unitCode};
    j.error = {fault1, fault2};
    j.historie = std::vector<JobHistorie>{JobHistorie::empty().copyWith(
        {.imageAdder = std::vector<std::string>{"\xff\xd8JPEG"}, .message = "Foto"})};
    return j;
  }
};

TEST_F(JobSave, CreateTakesTheNextNumberAndEverythingAroundTheJob) {
  const auto created = repo->createJob(typicalJob(), customer, device, "Erika", store, {});

  EXPECT_EQ(created.number, "42");
  EXPECT_EQ(counter(), 42);
  EXPECT_EQ(created.customerId, "kunde-1");

  auto placeDoc = get(ids::storagePlaces, place);
  EXPECT_EQ(placeDoc.at("jobID"), created.id);
  EXPECT_EQ(placeDoc.at("connectedJob"), "42");
  auto loanerDoc = get(ids::loaners, loaner);
  EXPECT_EQ(loanerDoc.at("issued"), true);
  EXPECT_EQ(loanerDoc.at("jobID"), created.id);
  EXPECT_EQ(loanerDoc.at("connectedJob"), "42");

  auto unitDoc = get(ids::individualParts, unit);
  EXPECT_EQ(unitDoc.at("used"), true);
  EXPECT_EQ(unitDoc.at("targetId"), created.id);
  EXPECT_EQ(unitDoc.at("targetNumber"), "42");
  EXPECT_EQ(get(ids::parts, partId).at("availableCount"), 0);
  EXPECT_EQ(created.usedParts, std::vector<std::string>{unit});

  EXPECT_EQ(get(ids::faults, fault1.id).at("timesUsed"), 1);
  EXPECT_EQ(get(ids::faults, fault2.id).at("timesUsed"), 1);
  AppwriteStatisticsRepository statistics{backend::Databases(user), backend::Realtime(user)};
  EXPECT_EQ(statistics.loadStatisticDocument(StatisticsCategory::newJobs)
                .value(StatisticsCategory::newJobs)
                .at(DateTime::now().month() - 1),
            1);

  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].detail, "Hallo {vorname}|42");

  const auto stored = repo->getJobById(created.id);
  ASSERT_TRUE(stored.historie);
  ASSERT_EQ(stored.historie->size(), 3u);
  EXPECT_EQ((*stored.historie)[0].message,
            "Der Kunde wurde über den Status \"Angenommen\" benachrichtigt");
  EXPECT_EQ((*stored.historie)[1].message, "Der Status wurde auf \"Angenommen\" gesetzt");
  EXPECT_TRUE((*stored.historie)[1].autogenerated);
  EXPECT_EQ((*stored.historie)[2].message, "Foto");
  ASSERT_EQ((*stored.historie)[2].imageIDs.size(), 1u);
  EXPECT_EQ(storage().getFileDownload(ids::jobHistoryImages, (*stored.historie)[2].imageIDs[0]),
            "\xff\xd8JPEG");
}

TEST_F(JobSave, FailedCreateGivesBackExactlyWhatItTookAndLeavesAGap) {
  auto job = typicalJob();
  job.maintenanceID = maintenance;
  const auto maintenanceBefore = get(ids::maintenances, maintenance);
  edge->beforeWrite = [](const std::string& collection, const std::string& kind) {
    if (collection == ids::jobs && kind == "create")
      throw backend::BackendException(503, "general_unavailable", "weg");
  };
  EXPECT_THROW(repo->createJob(job, customer, device, "Erika", store, {}),
               backend::BackendException);

  EXPECT_EQ(counter(), 42);  // the number is gone, never given twice
  EXPECT_EQ(server->listDocuments(shopDb, ids::jobs, {}).total, 0);
  EXPECT_TRUE(get(ids::storagePlaces, place).at("jobID").is_null());
  auto loanerDoc = get(ids::loaners, loaner);
  EXPECT_EQ(loanerDoc.at("issued"), false);
  EXPECT_EQ(loanerDoc.at("historie").size(), 2u);  // issued, taken back
  EXPECT_EQ(get(ids::individualParts, unit).at("used"), false);
  EXPECT_EQ(get(ids::parts, partId).at("availableCount"), 1);
  // The uploaded picture belongs to no job: it is deleted, not left for the clean-up.
  EXPECT_EQ(server->listDocuments(ids::globalDatabase, ids::imagesToDelete, {}).total, 0);
  EXPECT_TRUE(QDir(QString::fromStdString(dir.path() + "/files/" + ids::jobHistoryImages))
                  .entryList(QDir::Files | QDir::Hidden)
                  .isEmpty());
  EXPECT_EQ(server->listDocuments(shopDb, ids::jobSaveJournal, {}).total, 0);
  // Nothing an archived job would trigger: the maintenance stays as it was.
  EXPECT_EQ(get(ids::maintenances, maintenance).at("lastMaintenanceDate"),
            maintenanceBefore.at("lastMaintenanceDate"));
  EXPECT_TRUE(sent.empty());

  edge->beforeWrite = nullptr;
  EXPECT_EQ(repo->createJob(typicalJob(), customer, device, "Erika", store, {}).number, "43");
}

TEST_F(JobSave, CommitThatFailsAfterWritingTheJobLeavesNoHalfSavedJob) {
  // The statistics document goes away between the save's look-up and its commit: the
  // commit fails after it has written the job, and takes the job back with it.
  AppwriteStatisticsRepository statistics{backend::Databases(user), backend::Realtime(user)};
  const auto document = statistics.loadStatisticDocument(StatisticsCategory::newJobs).id;
  edge->beforeWrite = [&](const std::string& collection, const std::string& kind) {
    if (collection == ids::jobs && kind == "create")
      server->deleteDocument(shopDb, ids::statistics, document);
  };
  EXPECT_THROW(repo->createJob(typicalJob(), customer, device, "Erika", store, {}),
               backend::BackendException);
  EXPECT_EQ(server->listDocuments(shopDb, ids::jobs, {}).total, 0);
  EXPECT_TRUE(get(ids::storagePlaces, place).at("jobID").is_null());
  EXPECT_EQ(get(ids::individualParts, unit).at("used"), false);
  EXPECT_EQ(get(ids::faults, fault1.id).value("timesUsed", 0), 0);
  EXPECT_EQ(server->listDocuments(shopDb, ids::jobSaveJournal, {}).total, 0);
}

TEST_F(JobSave, CreateThatFailsBeforeTheWriteGivesBackThePlaceItTook) {
  auto job = typicalJob();
  job.loanerID = "fehlt";
  EXPECT_THROW(repo->createJob(job, customer, device, "Erika", store, {}),
               backend::BackendException);
  EXPECT_TRUE(get(ids::storagePlaces, place).at("jobID").is_null());
  EXPECT_EQ(server->listDocuments(shopDb, ids::jobs, {}).total, 0);
}

TEST_F(JobSave, TwoProgramsCreatingAtOnceNeverShareANumber) {
  auto second = guest();
  second->createEmailPasswordSession("inhaber@example.de", "passwort123");
  store.useStoragePlaces = false;
  std::vector<std::string> numbers[2];
  auto run = [&](std::shared_ptr<backend::BackendClient> client, std::vector<std::string>& out) {
    AppwriteJobRepository r(client);
    r.mail.sendJobEmail = [](auto&&...) {};
    for (int i = 0; i < 8; ++i)
      out.push_back(r.createJob(jobWith(""), customer, device, "Erika", store, {}).number);
  };
  std::thread a(run, user, std::ref(numbers[0]));
  std::thread b(run, second, std::ref(numbers[1]));
  a.join();
  b.join();
  std::set<std::string> all(numbers[0].begin(), numbers[0].end());
  all.insert(numbers[1].begin(), numbers[1].end());
  EXPECT_EQ(all.size(), 16u);
  EXPECT_EQ(counter(), 57);
  EXPECT_EQ(repo->getNextJobNumber(), 58);
  repo->updateJobNumber(100);
  EXPECT_EQ(repo->getNextJobNumber(), 101);
}

TEST_F(JobSave, CreateWithAnEstimateStatusWritesBothNotices) {
  auto asked = status("KVA angefragt", 1, StatusType::kvaAsked);
  Kva kva;
  kva.kvaPrice = 120;
  kva.version = 2;
  auto job = jobWith("");
  job.status = asked;
  job.statusId = asked.id;
  job.kvaData = std::vector<Kva>{kva};
  customer.email
      .reset();  // the senders decide that nothing goes out; the lines are written all the same
  const auto created = repo->createJob(job, customer, device, "Erika", store, {});
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].detail,
            "KVA {auftragsnummer}|42|-");  // read back: the estimate is looked up, none stored
  const auto stored = repo->getJobById(created.id);
  ASSERT_EQ(stored.historie->size(), 3u);
  EXPECT_EQ((*stored.historie)[0].message,
            "Der Kunde wurde über den Kostenvoranschlag benachrichtigt");
  EXPECT_EQ((*stored.historie)[1].message,
            "Der Kunde wurde über den Status \"KVA angefragt\" benachrichtigt");
}

TEST_F(JobSave, UpdateNotifiesOnlyOnAStatusChangeThatAsksForIt) {
  auto repairing = status("In Reparatur", 1, StatusType::inRepair, true);
  auto silent = status("Warten", 2);
  auto created = repo->createJob(typicalJob(), customer, device, "Erika", store, {});
  sent.clear();

  struct Case {
    const char* name;
    Status to;
    std::optional<std::string> parcel, tracking;
    bool notified;
    std::string line;
  };
  const std::vector<Case> cases{
      {"same status: nothing", accepted, std::nullopt, std::nullopt, false, ""},
      {"change to a notifying status", repairing, std::nullopt, std::nullopt, true,
       "Der Kunde wurde über den Status \"In Reparatur\" benachrichtigt"},
      {"tracking and service are added", accepted, "DHL", "0034", true,
       "Der Kunde wurde über den Status \"Angenommen\" benachrichtigt\nTrackingnummer: "
       "0034\nDienstleister: DHL"},
      {"status without notification", silent, std::nullopt, std::nullopt, false, ""},
  };
  Job current = created;
  for (const auto& c : cases) {
    sent.clear();
    auto edited = current.copyWith({.status = c.to, .statusId = c.to.id});
    auto saved =
        repo->updateJob(edited, "Erika", current, customer, store, c.parcel, {}, c.tracking);
    EXPECT_EQ(sent.size(), c.notified ? 1u : 0u) << c.name;
    EXPECT_EQ(notices(saved), notices(current) + (c.notified ? 1 : 0)) << c.name;
    if (c.notified) {
      EXPECT_EQ(saved.historie->front().message, c.line) << c.name;
    }
    current = saved.copyWith({.status = c.to});
  }

  repo->mail.sendStatusNotificationEmail = [](auto&&...) { throw std::runtime_error("SMTP weg"); };
  auto edited = current.copyWith({.status = repairing, .statusId = repairing.id});
  try {
    repo->updateJob(edited, "Erika", current, customer, store, std::nullopt, {}, std::nullopt);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "E-Mail-Benachrichtigung konnte nicht versendet werden: SMTP weg");
  }
  EXPECT_EQ(repo->getJobById(created.id).statusId, repairing.id);
}

TEST_F(JobSave, UpdateMovesPlaceLoanerAndPartsAndUndoesThemWhenTheWriteFails) {
  LoanerEntity l;
  l.name = "Leihgerät 2";
  const std::string loaner2 = create(ids::loaners, l.toJson()).at("$id").get<std::string>();
  const auto created = repo->createJob(typicalJob(), customer, device, "Erika", store, {});

  auto edited = created.copyWith(
      {.loanerID = loaner2, .storagePlaceId = place2, .usedParts = std::vector<std::string>{}});
  edge->beforeWrite = [](const std::string& collection, const std::string& kind) {
    if (collection == ids::jobs && kind == "update")
      throw backend::BackendException(503, "general_unavailable", "weg");
  };
  EXPECT_THROW(
      repo->updateJob(edited, "Erika", created, customer, store, std::nullopt, {}, std::nullopt),
      backend::BackendException);
  EXPECT_EQ(get(ids::storagePlaces, place).at("jobID"), created.id);
  EXPECT_TRUE(get(ids::storagePlaces, place2).at("jobID").is_null());
  EXPECT_EQ(get(ids::loaners, loaner).at("issued"), true);
  EXPECT_EQ(get(ids::loaners, loaner2).at("issued"), false);
  EXPECT_EQ(get(ids::individualParts, unit).at("used"), true);

  edge->beforeWrite = nullptr;
  auto saved =
      repo->updateJob(edited, "Erika", created, customer, store, std::nullopt, {}, std::nullopt);
  EXPECT_TRUE(get(ids::storagePlaces, place).at("jobID").is_null());
  EXPECT_EQ(get(ids::storagePlaces, place2).at("jobID"), created.id);
  EXPECT_EQ(get(ids::loaners, loaner).at("issued"), false);
  EXPECT_EQ(get(ids::loaners, loaner2).at("jobID"), created.id);
  EXPECT_EQ(get(ids::individualParts, unit).at("used"), false);
  EXPECT_TRUE(saved.usedParts.empty());
}

TEST_F(JobSave, ArchivingGivesBackEverythingAndUnarchivingRemovesOnlyThisJobsMarks) {
  store.useStoragePlaces = false;
  auto job = typicalJob();
  job.maintenanceID = maintenance;
  job.returnCard = "RK-1";
  job.pin = 1234;
  DeliveryNote note;
  note.target.firm = "Partnerwerkstatt";
  job.deliveryNote = note;
  const auto maintenanceBefore = get(ids::maintenances, maintenance);
  auto created = repo->createJob(job, customer, device, "Erika", store, {});
  EXPECT_EQ(created.deliveryNote->target.firm, "Partnerwerkstatt");
  EXPECT_FALSE(created.deliveryNote->target.id.empty());
  EXPECT_EQ(created.historie->at(1).message,
            "Es wurde ein Lieferschein an Partnerwerkstatt generiert");
  EXPECT_FALSE(created.historie->at(1).isPublic);
  // The store does not manage places: the job took none, but archiving frees it anyway.
  server->updateDocument(shopDb, ids::storagePlaces, place, Json{{"jobID", created.id}},
                         std::nullopt);
  repo->markImagesForDeletion({"fremd"}, "anderer-auftrag");

  auto archived = repo->updateJob(created.copyWith({.archived = true}), "Erika", created, customer,
                                  store, std::nullopt, {}, std::nullopt);
  EXPECT_TRUE(get(ids::storagePlaces, place).at("jobID").is_null());
  EXPECT_EQ(get(ids::loaners, loaner).at("issued"), false);
  EXPECT_FALSE(archived.storagePlaceId);
  EXPECT_EQ(archived.loanerID, "");
  EXPECT_EQ(archived.returnCard.value_or(""), "");
  EXPECT_FALSE(archived.pin);
  EXPECT_FALSE(archived.deliveryNote);
  EXPECT_NE(get(ids::maintenances, maintenance).at("lastMaintenanceDate"),
            maintenanceBefore.at("lastMaintenanceDate"));
  EXPECT_EQ(server->listDocuments(ids::globalDatabase, ids::imagesToDelete, {}).total, 2);

  auto reopened = repo->updateJob(archived.copyWith({.archived = false}), "Erika", archived,
                                  customer, store, std::nullopt, {}, std::nullopt);
  auto marks = server->listDocuments(ids::globalDatabase, ids::imagesToDelete, {});
  ASSERT_EQ(marks.total, 1);
  EXPECT_EQ(marks.documents[0].at("jobID"), "anderer-auftrag");
  EXPECT_EQ(reopened.loanerID, "");
}

TEST_F(JobSave, UpdateChangesOnlyWhatChanged) {
  const auto fault3 = fault("Kamera", 3);
  auto created = repo->createJob(typicalJob(), customer, device, "Erika", store, {});
  const auto lines = created.historie->size();

  // Only the notes: no line, no counter; an entry without text is dropped.
  auto notes = created.copyWith({});
  notes.notes = "Kunde ruft an";
  notes.historie->push_back(JobHistorie::empty());
  auto saved =
      repo->updateJob(notes, "Erika", created, customer, store, std::nullopt, {}, std::nullopt);
  EXPECT_EQ(saved.historie->size(), lines);
  EXPECT_EQ(get(ids::faults, fault1.id).at("timesUsed"), 1);
  EXPECT_EQ(get(ids::individualParts, unit).at("used"), true);

  // A fault replaced: the new one counts up, the old one down.
  auto swapped = saved.copyWith({});
  swapped.error = {fault1, fault3};
  saved = repo->updateJob(swapped, "Erika", saved, customer, store, std::nullopt, {}, std::nullopt);
  EXPECT_EQ(get(ids::faults, fault2.id).at("timesUsed"), 0);
  EXPECT_EQ(get(ids::faults, fault3.id).at("timesUsed"), 1);

  // Sent to the partner: the status line carries the shipment.
  auto sendOff = status("Versendet", 5, StatusType::deviceSend);
  saved = repo->updateJob(saved.copyWith({.status = sendOff, .statusId = sendOff.id}), "Erika",
                          saved, customer, store, "DHL", {}, "00340434");
  EXPECT_EQ(
      saved.historie->front().message,
      "Der Status wurde auf \"Versendet\" gesetzt\nTrackingnummer: 00340434\nDienstleister: DHL");

  // A given estimate is stored; an estimate status moves the job's newest estimate along.
  Kva kva;
  kva.jobId = saved.id;
  kva.kvaPrice = 89.5;
  kva.version = 1;
  saved =
      repo->updateJob(saved, "Erika", saved, customer, store, std::nullopt, {}, std::nullopt, kva);
  auto estimates = server->listDocuments(shopDb, ids::costEstimates, {});
  ASSERT_EQ(estimates.total, 1);
  auto storedKva = Kva::fromEntity(KvaEntity::fromJson(estimates.documents[0]));
  auto accepted = status("KVA angenommen", 6, StatusType::kvaAccepted);
  auto withEstimate = saved.copyWith(
      {.kvaData = std::vector<Kva>{storedKva}, .status = accepted, .statusId = accepted.id});
  repo->updateJob(withEstimate, "Erika", saved, customer, store, std::nullopt, {}, std::nullopt);
  EXPECT_EQ(server->getDocument(shopDb, ids::costEstimates, *storedKva.id, {}).at("statusType"),
            static_cast<int>(StatusType::kvaAccepted));
}

TEST_F(JobSave, UpdateDeletesTrashedPicturesAndMovesManufacturerAndWorkerCounts) {
  auto repairing = status("In Reparatur", 1, StatusType::inRepair);
  const auto created = repo->createJob(typicalJob(), customer, device, "Erika", store, {});
  const auto photo = created.historie->back().imageIDs.at(0);
  // A picture whose whole entry the editor threw away.
  const auto loose = storage()
                         .createFile(ids::jobHistoryImages, "unique()", "lose.jpg", "\xff\xd8")
                         .at("$id")
                         .get<std::string>();

  auto edited = created.copyWith({.status = repairing, .statusId = repairing.id});
  edited.manufacturer = "Samsung";
  edited.historie->back() = edited.historie->back().copyWith(
      {.imageIDs = std::vector<std::string>{}, .trashIDs = std::vector<std::string>{photo}});
  const auto saved = repo->updateJob(edited, "Erika", created, customer, store, std::nullopt,
                                     {loose}, std::nullopt);

  for (const auto& id : {photo, loose})
    EXPECT_ANY_THROW(storage().getFileDownload(ids::jobHistoryImages, id)) << id;
  EXPECT_TRUE(saved.historie->back().trashIDs.value_or(std::vector<std::string>{}).empty());
  EXPECT_TRUE(saved.historie->back().imageIDs.empty());

  std::map<std::string, long long> used;
  for (const auto& m : AppwriteDeviceRepository(user).listAllManufacturers())
    used[m.manufacturer] = m.timesUsed;
  EXPECT_EQ(used["Apple"], 0);
  EXPECT_EQ(used["Samsung"], 1);

  AppwriteStatisticsRepository statistics{backend::Databases(user), backend::Realtime(user)};
  EXPECT_EQ(statistics.loadStatisticDocument(StatisticsCategory::workerStatistics)
                .value(StatisticsCategory::workerStatistics)
                .at("w1")
                .at(DateTime::now().month() - 1),
            1);
}

TEST(HistoryPictureName, TakesItsNumberFromTheFirstByte) {
  struct Case {
    std::string bytes;
    std::string name;
  };
  for (const auto& c : std::vector<Case>{{"\xff", "s_j_imei_258.08550.jpg"},
                                         {std::string(1, '\0') + "x", "s_j_imei_0.00000.jpg"},
                                         {"\x01", "s_j_imei_1.01210.jpg"},
                                         {"\x80", "s_j_imei_129.54880.jpg"}})
    EXPECT_EQ(historyPictureFileName("s", "j", "imei", c.bytes), c.name);
  EXPECT_THROW(historyPictureFileName("s", "j", "imei", ""), std::runtime_error);
}

}  // namespace
}  // namespace korvanto::test

namespace korvanto::test {
namespace {

Job withNotes(Job job, const std::string& notes) {
  job.notes = notes;
  return job;
}

// A save built on the job as it was before another save writes only what it changed
// onto the stored job: what that save changed stays. A field both changed is refused
// and changes nothing, neither the job nor what lies around it.
TEST_F(JobSave, AnUpdateBuiltOnAnOlderJobKeepsWhatWasChangedSince) {
  Job plain = typicalJob();
  plain.usedParts = {};
  plain.loanerID = "";
  plain.historie = std::vector<JobHistorie>{};
  const Job created = repo->createJob(plain, customer, device, "Erika", store, {});
  const Job booked = repo->updateJob(created.copyWith({.usedParts = std::vector<std::string>{unitCode}}),
                                     "Erika", created, customer, store, std::nullopt, {},
                                     std::nullopt);
  ASSERT_EQ(booked.usedParts, std::vector<std::string>{unit});

  // From the older state: a text alone (one write), then a place (a claim first).
  const Job noted = repo->updateJob(withNotes(created, "aus dem alten Stand"), "Erika", created,
                                    customer, store, std::nullopt, {}, std::nullopt);
  EXPECT_EQ(noted.notes, "aus dem alten Stand");
  EXPECT_EQ(noted.usedParts, std::vector<std::string>{unit});
  repo->updateJob(created.copyWith({.storagePlaceId = place2}), "Erika", created, customer, store,
                  std::nullopt, {}, std::nullopt);
  const Job stored = repo->getJobById(created.id);
  EXPECT_EQ(stored.usedParts, std::vector<std::string>{unit});
  EXPECT_EQ(stored.notes, "aus dem alten Stand");
  EXPECT_EQ(stored.storagePlaceId, std::optional<std::string>(place2));
  EXPECT_EQ(get(ids::individualParts, unit).at("targetId"), created.id);
  EXPECT_EQ(get(ids::individualParts, unit).at("used"), true);
  EXPECT_EQ(get(ids::storagePlaces, place2).at("jobID"), created.id);
  EXPECT_TRUE(get(ids::storagePlaces, place).at("jobID").is_null());

  // The notes again from the oldest state, with another place: refused as a whole.
  const Json before = get(ids::jobs, created.id);
  EXPECT_THROW(repo->updateJob(withNotes(created, "noch einmal").copyWith({.storagePlaceId = place}),
                               "Erika", created, customer, store, std::nullopt, {}, std::nullopt),
               frame::ChangedElsewhere);
  EXPECT_EQ(get(ids::jobs, created.id), before);
  EXPECT_EQ(get(ids::storagePlaces, place2).at("jobID"), created.id);
  EXPECT_TRUE(get(ids::storagePlaces, place).at("jobID").is_null());
}

// The check that counts is the one inside the commit: a write that lands between the
// save's first look and its commit still refuses it, and the claims of the save go back.
TEST_F(JobSave, AWriteBetweenTheChecksStillRefusesTheCommitAndGivesBackItsClaims) {
  Job plain = typicalJob();
  plain.usedParts = {};
  plain.loanerID = "";
  plain.historie = std::vector<JobHistorie>{};
  const Job created = repo->createJob(plain, customer, device, "Erika", store, {});
  edge->beforeWrite = [&](const std::string& collection, const std::string& kind) {
    if (collection != ids::jobs || kind != "update") return;
    edge->beforeWrite = nullptr;
    server->updateDocument(shopDb, ids::jobs, created.id, Json{{"notes", "anderswo"}},
                           std::nullopt);
  };
  EXPECT_THROW(repo->updateJob(created.copyWith({.storagePlaceId = place2,
                                                 .usedParts = std::vector<std::string>{unitCode}}),
                               "Erika", created, customer, store, std::nullopt, {}, std::nullopt),
               JobChangedMeanwhile);
  const Job stored = repo->getJobById(created.id);
  EXPECT_EQ(stored.notes, "anderswo");
  EXPECT_TRUE(stored.usedParts.empty());
  EXPECT_EQ(get(ids::individualParts, unit).at("used"), false);
  EXPECT_TRUE(get(ids::storagePlaces, place2).at("jobID").is_null());
  EXPECT_EQ(get(ids::storagePlaces, place).at("jobID"), created.id);
}

}  // namespace
}  // namespace korvanto::test
