// Several programs saving jobs on one data folder, and programs killed in the middle of
// saves, on the folder itself or over the loopback protocol server. The programs are this
// test executable started again as a peer: the peer tests below run only with
// KORVANTO_SAVE_PEER set and do one program's part.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "functions/job/job_fixture.h"
#include "packages/loaner_repository/appwrite_loaner_repository.h"
#include "packages/loaner_repository/entities/loaner_entity.h"
#include "packages/part_repository/appwrite_part_repository.h"
#include "packages/part_repository/entities/individual_part_entity.h"
#include "packages/part_repository/entities/part_entity.h"
#include "packages/statistics_repository/models/statistic_document.h"
#include "packages/storage_place_repository/appwrite_storage_place_repository.h"
#include "packages/storage_place_repository/entities/storage_place_entity.h"
#include "platform/backend/forwarding_client.h"
#include "platform/backend/remote/remote_fixture.h"

namespace korvanto::test {
namespace {

constexpr const char* kPeerVariable = "KORVANTO_SAVE_PEER";
constexpr const char* kOwnerEmail = "inhaber@example.de";

// What a peer needs to know, passed as one line.
struct PeerSetup {
  std::string folder, database, store, status, fault1, fault2, part, mode;
  int jobs = 0;
  std::string worker;
  std::string endpoint;  // the server to save over; empty: the folder itself
  // From this save on (counted from 1), the program stops once it has opened a journal
  // entry, until it is killed; 0: it never stops.
  int holdFrom = 0;

  std::string line() const {
    std::ostringstream out;
    out << folder << '|' << database << '|' << store << '|' << status << '|' << fault1 << '|'
        << fault2 << '|' << part << '|' << mode << '|' << jobs << '|' << worker << '|'
        << endpoint << '|' << holdFrom;
    return out.str();
  }
  static std::optional<PeerSetup> fromEnvironment() {
    const char* text = std::getenv(kPeerVariable);
    if (!text) return std::nullopt;
    std::vector<std::string> f{""};
    for (const char* c = text; *c; ++c)
      if (*c == '|')
        f.emplace_back();
      else
        f.back() += *c;
    if (f.size() != 12) throw std::runtime_error(std::string("bad peer setup: ") + text);
    return PeerSetup{f[0], f[1], f[2],           f[3], f[4],  f[5],
                     f[6], f[7], std::stoi(f[8]), f[9], f[10], std::stoi(f[11])};
  }
};

// The peer's client: once the save numbered `holdFrom` or a later one has written its
// journal entry, the program says so and stops there, so that the kill the test sends
// upon it falls inside a journaled save however fast the machine is.
class HoldingClient : public backend::ForwardingClient {
 public:
  HoldingClient(std::shared_ptr<backend::BackendClient> base, int holdFrom)
      : ForwardingClient(std::move(base)), holdFrom_(holdFrom) {}
  int save = 0;  // the save under way, counted from 1

  Json createDocument(const std::string& databaseId, const std::string& collectionId,
                      const std::string& documentId, const Json& data,
                      const std::optional<std::vector<std::string>>& permissions) override {
    Json made = ForwardingClient::createDocument(databaseId, collectionId, documentId, data,
                                                 permissions);
    if (holdFrom_ > 0 && save >= holdFrom_ && collectionId == ids::jobSaveJournal) {
      std::cout << "Eintrag offen" << std::endl;
      // Waits for the kill; ends on its own only if the test has gone.
      std::this_thread::sleep_for(std::chrono::minutes(10));
      std::_Exit(3);
    }
    return made;
  }

 private:
  int holdFrom_;
};

// One program's view of the shop: signed in as the owner, store context set.
struct PeerShop {
  PeerSetup setup;
  std::shared_ptr<HoldingClient> client;
  std::unique_ptr<AppwriteJobRepository> jobs;
  Status inRepair;
  Error fault1, fault2;
  Store store;

  explicit PeerShop(PeerSetup s) : setup(std::move(s)) {
    registerServerFunctions();
    std::shared_ptr<backend::BackendClient> base;
    if (setup.endpoint.empty()) {
      base = backend::EmbeddedBackend::open(setup.folder, {false});
    } else {
      backend::RemoteBackendClient::Options o;
      o.endpoint = setup.endpoint;
      o.projectId = AppwriteTestServer::kProject;
      base = backend::RemoteBackendClient::open(o);
    }
    client = std::make_shared<HoldingClient>(std::move(base), setup.holdFrom);
    client->createEmailPasswordSession(kOwnerEmail, "passwort123");
    StoreContext::set(setup.database, setup.store);
    jobs = std::make_unique<AppwriteJobRepository>(client);
    jobs->mail.sendJobEmail = [](auto&&...) {};
    backend::Databases db(client);
    inRepair = Status::fromEntity(
        StatusEntity::fromJson(db.getDocument(setup.database, ids::statuses, setup.status)));
    fault1 = Error::fromEntity(
        ErrorEntity::fromJson(db.getDocument(setup.database, ids::faults, setup.fault1)));
    fault2 = Error::fromEntity(
        ErrorEntity::fromJson(db.getDocument(setup.database, ids::faults, setup.fault2)));
    store.useStoragePlaces = true;
  }
  ~PeerShop() {
    jobs.reset();
    StoreContext::clear();
  }

  std::optional<std::string> firstFreePlace() {
    auto page = AppwriteStoragePlaceRepository(client).queryStoragePlaces("", std::nullopt, true,
                                                                          {.showOnlyFree = true});
    if (page.items.empty()) return std::nullopt;
    return page.items.front().id;
  }
  std::string firstFreeLoaner() {
    auto page = AppwriteLoanerRepository(client).queryLoaners("", 0, true);
    return page.items.empty() ? "" : page.items.front().id;
  }
  std::vector<std::string> firstFreeUnit() {
    Part part;
    part.id = setup.part;
    auto mapping = AppwritePartRepository(client).mapPartsToIndividualPartsByPart({part});
    if (mapping.units.empty()) return {};
    return {mapping.units.front().first.id};
  }

  Job newJob() {
    Job j = jobWith("");
    j.status = inRepair;
    j.statusId = inRepair.id;
    j.statusName = inRepair.name;
    j.worker = setup.worker;
    j.error = {fault1};
    j.storagePlaceId = firstFreePlace();
    j.loanerID = firstFreeLoaner();
    j.usedParts = firstFreeUnit();
    return j;
  }

  // Saves until no claim is lost to another program; a lost claim is the clear refusal.
  template <class Save>
  Job saveRetrying(Save save) {
    for (int attempt = 0;; ++attempt) {
      try {
        return save();
      } catch (const std::runtime_error& e) {
        const std::string text = e.what();
        if (text.find("bereits") == std::string::npos || attempt > 200) throw;
      }
    }
  }
};

// A text attribute, "" when missing or null.
std::string textIn(const Json& d, const char* key) {
  auto it = d.find(key);
  return it != d.end() && it->is_string() ? it->get<std::string>() : "";
}
long long countIn(const Json& d, const char* key) {
  auto it = d.find(key);
  return it != d.end() && it->is_number_integer() ? it->get<long long>() : 0;
}

Customer peerCustomer() {
  Customer c;
  c.id = "kunde-1";
  c.firstName = "Erika";
  c.lastName = "Muster";
  return c;
}

// ---- the peers ----

TEST(JobSavePeer, SavesItsShareOfJobs) {
  auto setup = PeerSetup::fromEnvironment();
  if (!setup || setup->mode != "contend") GTEST_SKIP() << "only run as a peer program";
  PeerShop shop(*setup);
  for (int i = 0; i < setup->jobs; ++i)
    shop.saveRetrying([&] {
      return shop.jobs->createJob(shop.newJob(), peerCustomer(), Device{}, "Erika", shop.store, {});
    });
}

// Creates and edits jobs with pictures until it is killed. It says when each save starts
// ("Speichern <n>") and when a job is created ("angelegt"): the test kills at such points.
TEST(JobSavePeer, SavesUntilKilled) {
  auto setup = PeerSetup::fromEnvironment();
  if (!setup || setup->mode != "kill") GTEST_SKIP() << "only run as a peer program";
  PeerShop shop(*setup);
  // What the program before it left half done, put right as a start does; from here on
  // every moment is inside a save.
  std::cout << "bereit " << shop.jobs->finishInterruptedSaves() << ";" << std::endl;
  auto starting = [&] { std::cout << "Speichern " << ++shop.client->save << std::endl; };
  const std::string picture = "\xff\xd8JPEG-Bild";
  for (int round = 0; round < 10000; ++round) {
    Job job = shop.newJob();
    job.historie = std::vector<JobHistorie>{JobHistorie::empty().copyWith(
        {.imageAdder = std::vector<std::string>{picture, picture}, .message = "Fotos"})};
    starting();
    Job created = shop.saveRetrying([&] {
      return shop.jobs->createJob(job, peerCustomer(), Device{}, "Erika", shop.store, {});
    });
    std::cout << "angelegt" << std::endl;
    // Another fault, another place, one picture thrown away and one added.
    Job edited = created.copyWith({.storagePlaceId = shop.firstFreePlace()});
    edited.error = {shop.fault2};
    auto& entry = edited.historie->back();
    entry = entry.copyWith(
        {.imageAdder = std::vector<std::string>{picture},
         .imageIDs = std::vector<std::string>{entry.imageIDs.begin() + 1, entry.imageIDs.end()},
         .trashIDs = std::vector<std::string>{entry.imageIDs.front()}});
    starting();
    Job updated = shop.saveRetrying([&] {
      return shop.jobs->updateJob(edited, "Erika", created, peerCustomer(), shop.store,
                                  std::nullopt, {}, std::nullopt);
    });
    if (round % 3 == 2) {  // archived: place and loaner go back, pictures are marked
      starting();
      shop.jobs->updateJob(updated.copyWith({.archived = true}), "Erika", updated, peerCustomer(),
                           shop.store, std::nullopt, {}, std::nullopt);
    }
  }
}

// ---- what must hold afterwards ----

// Every counter equals what the stored jobs name, every place, loaner and unit points to
// a stored job that points back, every picture file belongs to a job or is marked for
// deletion, and no save is left half done.
void expectShopConsistent(backend::EmbeddedBackend& server, const PeerSetup& setup) {
  const auto& db = setup.database;
  auto all = [&](const char* database, const char* collection) {
    return server.listDocuments(database, collection, {backend::Query::limit(5000)}).documents;
  };
  std::map<std::string, Job> jobs;
  std::set<std::string> numbers;
  std::map<std::string, long long> faultUse;
  std::set<std::string> pictures;
  for (const auto& d : all(db.c_str(), ids::jobs)) {
    Job j = Job::fromEntity(JobEntity::fromJson(d));
    EXPECT_TRUE(numbers.insert(j.number).second) << "number twice: " << j.number;
    for (const auto& e : j.error) ++faultUse[e.id];
    for (const auto& h : j.historie.value_or(std::vector<JobHistorie>{}))
      pictures.insert(h.imageIDs.begin(), h.imageIDs.end());
    jobs.emplace(j.id, std::move(j));
  }
  const auto count = static_cast<long long>(jobs.size());

  for (const auto& d : all(db.c_str(), ids::faults))
    EXPECT_EQ(countIn(d, "timesUsed"), faultUse[d.at("$id").get<std::string>()])
        << "fault " << d.at("name");
  for (const auto& d : all(db.c_str(), ids::manufacturers))
    EXPECT_EQ(countIn(d, "timesUsed"), d.at("manufacturer") == "Apple" ? count : 0);

  auto statistics = StatisticDocumentEntity::fromJson(all(db.c_str(), ids::statistics).at(0));
  EXPECT_EQ(statistics.newJobs.at(static_cast<std::size_t>(DateTime::now().month() - 1)), count);
  long long inRepair = 0;
  for (const auto& [worker, series] : statistics.workerStatistics)
    inRepair += series.at(static_cast<std::size_t>(DateTime::now().month() - 1));
  EXPECT_EQ(inRepair, count);

  std::set<std::string> placeHolders;
  for (const auto& d : all(db.c_str(), ids::storagePlaces)) {
    const std::string holder = textIn(d, "jobID");
    if (holder.empty()) continue;
    EXPECT_TRUE(placeHolders.insert(holder).second) << "job holds two places: " << holder;
    auto job = jobs.find(holder);
    ASSERT_NE(job, jobs.end()) << "place " << d.at("name") << " points to a job never stored";
    EXPECT_EQ(job->second.storagePlaceId.value_or(""), d.at("$id")) << "place " << d.at("name");
    EXPECT_EQ(textIn(d, "connectedJob"), job->second.number);
  }
  std::set<std::string> loanerHolders;
  for (const auto& d : all(db.c_str(), ids::loaners)) {
    const std::string holder = textIn(d, "jobID");
    EXPECT_EQ(d.at("issued"), !holder.empty());
    if (holder.empty()) continue;
    EXPECT_TRUE(loanerHolders.insert(holder).second) << "job holds two loaners: " << holder;
    auto job = jobs.find(holder);
    ASSERT_NE(job, jobs.end()) << "loaner points to a job never stored";
    EXPECT_EQ(job->second.loanerID, d.at("$id"));
  }
  std::set<std::string> unitsBooked;
  for (const auto& d : all(db.c_str(), ids::individualParts)) {
    if (d.at("used") != true) continue;
    const std::string holder = textIn(d, "targetId");
    auto job = jobs.find(holder);
    ASSERT_NE(job, jobs.end()) << "unit booked to a job never stored";
    const auto& parts = job->second.usedParts;
    EXPECT_NE(std::find(parts.begin(), parts.end(), d.at("$id")), parts.end());
    unitsBooked.insert(d.at("$id").get<std::string>());
  }
  for (const auto& [id, job] : jobs) {
    if (job.storagePlaceId) {
      EXPECT_TRUE(placeHolders.count(id)) << "job's place not held";
    }
    if (!job.loanerID.empty()) {
      EXPECT_TRUE(loanerHolders.count(id)) << "job's loaner not issued";
    }
    for (const auto& u : job.usedParts) EXPECT_TRUE(unitsBooked.count(u)) << "unit not booked";
  }
  long long freeUnits = 0;
  for (const auto& d : all(db.c_str(), ids::individualParts)) freeUnits += d.at("used") != true;
  EXPECT_EQ(server.getDocument(db, ids::parts, setup.part, {}).at("availableCount"), freeUnits);

  std::set<std::string> marked;
  for (const auto& d : all(ids::globalDatabase, ids::imagesToDelete)) {
    auto job = jobs.find(d.at("jobID").get<std::string>());
    ASSERT_NE(job, jobs.end()) << "pictures marked for a job never stored";
    EXPECT_TRUE(job->second.archived);
    for (const auto& f : d.at("imageIDs")) marked.insert(f.get<std::string>());
  }
  const QDir bucket(QString::fromStdString(setup.folder + "/files/" + ids::jobHistoryImages));
  std::set<std::string> files;
  for (const auto& name : bucket.entryList(QDir::Files | QDir::Hidden)) {
    const std::string file = name.toStdString();
    files.insert(file);
    EXPECT_TRUE(pictures.count(file) || marked.count(file)) << "picture of nobody: " << file;
  }
  for (const auto& p : pictures) EXPECT_TRUE(files.count(p)) << "picture lost: " << p;
  EXPECT_EQ(server.listDocuments(db, ids::jobSaveJournal, {}).total, 0);
}

// A program opening the folder after all others ended: it sweeps the files at opening,
// finishes interrupted saves as any save would first, then looks at everything.
TEST(JobSavePeer, FindsTheShopConsistent) {
  auto setup = PeerSetup::fromEnvironment();
  if (!setup || setup->mode != "verify") GTEST_SKIP() << "only run as a peer program";
  PeerShop shop(*setup);
  shop.jobs->finishInterruptedSaves();
  expectShopConsistent(*backend::EmbeddedBackend::open(setup->folder, {false})->elevated(),
                       *setup);
}

// ---- the tests ----

class JobSavesOfSeveralPrograms : public JobTest {
 protected:
  PeerSetup setup;
  std::string tmp;

  void SetUp() override {
    JobTest::SetUp();
    tmp = dir.file("tmp");
    QDir().mkpath(QString::fromStdString(tmp));
    setup.folder = dir.path();
    setup.database = shopDb;
    setup.store = storeId;
    setup.status = status("In Reparatur", 1, StatusType::inRepair).id;
    for (auto* f : {&setup.fault1, &setup.fault2}) {
      Error e;
      e.name = f == &setup.fault1 ? "Displaybruch" : "Akku";
      *f = create(ids::faults, e.toEntity().toJson()).at("$id").get<std::string>();
    }
    PartEntity p;
    p.name = "Display";
    setup.part = create(ids::parts, p.toJson()).at("$id").get<std::string>();
  }

  void places(int n) {
    for (int i = 0; i < n; ++i) {
      StoragePlaceEntity s;
      s.index = i;
      s.name = "F" + std::to_string(i);
      create(ids::storagePlaces, s.toJson());
    }
  }
  void loaners(int n) {
    for (int i = 0; i < n; ++i) {
      LoanerEntity l;
      l.name = "Leihgerät " + std::to_string(i);
      create(ids::loaners, l.toJson());
    }
  }
  void units(int n) {
    for (int i = 0; i < n; ++i) {
      IndividualPartEntity u;
      u.partInfoId = setup.part;
      const auto id = create(ids::individualParts, u.toJson()).at("$id").get<std::string>();
      server->updateDocument(shopDb, ids::individualParts, id, Json{{"short", shortCodeFor(id)}},
                             std::nullopt);
    }
    server->updateDocument(shopDb, ids::parts, setup.part, Json{{"availableCount", n}},
                           std::nullopt);
  }

  std::unique_ptr<QProcess> start(PeerSetup peer, const char* test) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kPeerVariable, QString::fromStdString(peer.line()));
    env.insert("TMPDIR", QString::fromStdString(tmp));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(QCoreApplication::applicationFilePath(),
                   {QString("--gtest_filter=JobSavePeer.") + test});
    EXPECT_TRUE(process->waitForStarted(10000));
    return process;
  }
  void expectSucceeded(QProcess& process) {
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
  }
  void killLoop(const std::string& endpoint);
  void verifyInAFreshProgram() {
    PeerSetup verify = setup;
    verify.mode = "verify";
    auto process = start(verify, "FindsTheShopConsistent");
    expectSucceeded(*process);
    const std::string said = process->readAll().toStdString();
    EXPECT_NE(said.find("[  PASSED  ] 1 test"), std::string::npos) << said;
  }
};

TEST_F(JobSavesOfSeveralPrograms, FourProgramsCountEveryJobAndNeverShareAPlace) {
  constexpr int kPrograms = 4, kJobsEach = 60;
  places(40);  // fewer places, loaners and units than jobs: the first jobs race for them
  loaners(10);
  units(30);
  std::vector<std::unique_ptr<QProcess>> programs;
  for (int i = 0; i < kPrograms; ++i) {
    PeerSetup peer = setup;
    peer.mode = "contend";
    peer.jobs = kJobsEach;
    peer.worker = "w" + std::to_string(i);
    programs.push_back(start(peer, "SavesItsShareOfJobs"));
  }
  for (auto& p : programs) expectSucceeded(*p);

  EXPECT_EQ(server->listDocuments(shopDb, ids::jobs, {}).total, kPrograms * kJobsEach);
  auto heldPlaces = server->listDocuments(
      shopDb, ids::storagePlaces,
      {backend::Query::isNotNull("jobID"), backend::Query::notEqual("jobID", "")});
  EXPECT_EQ(heldPlaces.total, 40);
  verifyInAFreshProgram();
}

// Programs killed in the middle of saves, one after the other, each putting right at its
// start what the one before left half done; over a server (endpoint) or on the folder.
// Each is killed at a point it reports, in its k-th save (k drawn at random, never the
// first, so every program has created a job): every other one as soon as it says the save
// has started, wherever in it that falls; the others stopped once that save (or a later
// one) has written its journal entry, so some kills surely leave a save half done.
void JobSavesOfSeveralPrograms::killLoop(const std::string& endpoint) {
  constexpr int kKills = 20;
  places(30);
  loaners(5);
  units(50);
  QRandomGenerator random(20240611);
  int interrupted = 0, held = 0, created = 0;
  bool lastHeld = false;
  for (int kill = 0; kill < kKills; ++kill) {
    const int save = 2 + static_cast<int>(random.bounded(6));
    const bool hold = kill % 2 == 1;
    PeerSetup peer = setup;
    peer.mode = "kill";
    peer.worker = "w" + std::to_string(kill);
    peer.endpoint = endpoint;
    peer.holdFrom = hold ? save : 0;
    auto process = start(peer, "SavesUntilKilled");
    const std::string point = hold ? "Eintrag offen" : "Speichern " + std::to_string(save);
    QByteArray said;
    auto hasLine = [&](const std::string& line) {
      return said.startsWith(QByteArray::fromStdString(line + "\n")) ||
             said.contains(QByteArray::fromStdString("\n" + line + "\n"));
    };
    // Generous: a loaded machine takes long to start and sign in a program.
    while (!hasLine(point)) {
      ASSERT_TRUE(process->waitForReadyRead(120000))
          << "peer " << kill << " never reached \"" << point << "\": " << said.toStdString();
      said += process->readAll();
    }
    process->kill();
    ASSERT_TRUE(process->waitForFinished(30000));
    said += process->readAll();
    // What the program found half done at its start: the one before it stopped in a save.
    const int found = said.mid(said.indexOf("bereit ") + 7).split(';').front().toInt();
    if (lastHeld) {
      EXPECT_GE(found, 1) << "peer " << kill << " found nothing to put right";
    }
    interrupted += found;
    const int jobs = static_cast<int>(said.count("\nangelegt\n"));
    EXPECT_GE(jobs, 1) << "peer " << kill << ": " << said.toStdString();
    created += jobs;
    held += hold;
    lastHeld = hold;
  }
  // Every create the programs saw finish is stored; of each killed one at most the save
  // under way may have gone through as well.
  const auto total = server->listDocuments(shopDb, ids::jobs, {}).total;
  EXPECT_GE(total, created);
  EXPECT_LE(total, created + kKills);
  EXPECT_GE(interrupted, held - (lastHeld ? 1 : 0));
  std::cout << "created: " << created << ", interrupted: " << interrupted << std::endl;
  verifyInAFreshProgram();
}

TEST_F(JobSavesOfSeveralPrograms, ProgramsKilledInTheMiddleOfSavesLeaveNothingHalfDone) {
  killLoop("");
}

// The same over the loopback server, whose serial steps run beside it as on a real server:
// under the shop's lock, each in one database transaction.
TEST_F(JobSavesOfSeveralPrograms, ProgramsKilledInSavesOverAServerLeaveNothingHalfDone) {
  AppwriteTestServer appwrite(dir.path());
  runSerialStepsBesideTheServer(appwrite, *server);
  killLoop(appwrite.endpoint());
  std::size_t committed = 0;
  for (const auto& [id, state] : appwrite.transactions()) committed += state == "committed";
  EXPECT_GT(committed, 20u);
}

}  // namespace
}  // namespace korvanto::test
