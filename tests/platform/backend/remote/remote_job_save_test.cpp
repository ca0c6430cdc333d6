// A job save over the network whose connection breaks in the middle: the caller hears
// of the failure, no half job stays behind, and what could not be given back at once is
// logged with its ids and given back by the next save. A write whose answer was lost is
// never sent a second time. The serial steps run beside the server as on a real one, each
// in a database transaction: a step cut anywhere leaves nothing of itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/logger.h"
#include "functions/schema.h"
#include "functions/serial_steps_remote.h"
#include "packages/statistics_repository/models/statistic_document.h"
#include "packages/storage_place_repository/entities/storage_place_entity.h"
#include "platform/backend/remote/remote_admin.h"
#include "platform/backend/remote/remote_fixture.h"

namespace korvanto::test {
namespace {

// Which serial step a request runs ("" for any other request).
std::string rjsStepOf(const ServerRequest& r) {
  if (r.method != "POST" ||
      r.path != std::string("/v1/functions/") + ids::serialStepsFunction + "/executions")
    return "";
  const Json outer = Json::parse(r.body, nullptr, false);
  if (!outer.is_object() || !outer.value("body", Json()).is_string()) return "";
  const Json inner = Json::parse(outer["body"].get<std::string>(), nullptr, false);
  return inner.is_object() ? inner.value("action", std::string()) : "";
}

bool rjsCreatesIn(const ServerRequest& r, const std::string& collection) {
  const std::string tail = "/collections/" + collection + "/documents";
  return r.method == "POST" && r.path.size() > tail.size() &&
         r.path.compare(r.path.size() - tail.size(), tail.size(), tail) == 0;
}

std::string rjsLog() {
  logger().flush();
  std::ifstream in(logger().filePath());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

enum class Cut {
  onTheWay,    // the request never reaches the server
  answerLost,  // the server carries it out, its answer never arrives
  serverError  // an error page instead of an answer
};

class RemoteJobSave : public RemoteShopTest {
 protected:
  Store store;
  Customer customer;
  Device device;
  Status accepted;
  std::string place;
  std::unique_ptr<AppwriteJobRepository> jobs;
  std::atomic<bool> down{false};
  std::atomic<int> matched{0};

  void SetUp() override {
    RemoteShopTest::SetUp();
    runStepsOnTheServer();
    store.useStoragePlaces = true;
    customer.id = "kunde-1";
    customer.firstName = "Erika";
    customer.lastName = "Muster";
    accepted = status("Angenommen", 0);
    StoragePlaceEntity placeEntity;
    placeEntity.name = "A1";
    place = create(ids::storagePlaces, placeEntity.toJson()).at("$id").get<std::string>();
    server->updateDocument(ids::globalDatabase, ids::stores, storeId, Json{{"jobNumber", 41}},
                           std::nullopt);
    jobs = std::make_unique<AppwriteJobRepository>(remoteOwner());
    jobs->mail.sendJobEmail = [](auto&&...) {};
    jobs->mail.sendKVAEmail = [](auto&&...) {};
    jobs->mail.sendStatusNotificationEmail = [](auto&&...) {};
  }
  void TearDown() override {
    appwrite->setFault(nullptr);
    jobs.reset();
    RemoteShopTest::TearDown();
  }

  // The first request that matches breaks as `cut` says; with `staysDown` every request
  // after it is cut as well, until restore().
  void breakAt(std::function<bool(const ServerRequest&)> matches, Cut cut, bool staysDown = false) {
    down = false;
    matched = 0;
    appwrite->setFault(
        [this, matches, cut, staysDown](const ServerRequest& r) -> std::optional<RawAnswer> {
          if (down) return RawAnswer{""};
          if (!matches(r) || matched++ > 0) return std::nullopt;
          if (cut == Cut::serverError)
            return RawAnswer{
                "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/html\r\n"
                "Content-Length: 11\r\n\r\n<h1>500</h1>"};
          if (cut == Cut::answerLost) carryOut(r);
          if (staysDown) down = true;
          return RawAnswer{""};
        });
  }
  void restore() {
    down = false;
    appwrite->setFault(nullptr);
  }

  // What the server would have done with the request, done as the same member.
  void carryOut(const ServerRequest& r) {
    const Json body = Json::parse(r.body);
    if (!rjsStepOf(r).empty()) {
      user->createExecution(ids::serialStepsFunction, body.at("body").get<std::string>(), false);
      return;
    }
    const auto at = r.path.find("/collections/");
    const std::string collection = r.path.substr(at + 13, r.path.find('/', at + 13) - (at + 13));
    user->createDocument(shopDb, collection, body.at("documentId").get<std::string>(),
                         body.at("data"), std::nullopt);
  }

  Job newJob() {
    Job j = jobWith("");
    j.status = accepted;
    j.statusId = accepted.id;
    j.statusName = accepted.name;
    j.storagePlaceId = place;
    j.storage = "A1";
    return j;
  }
  long long counter() { return storeDocument().at("jobNumber").get<long long>(); }
  long long total(const char* collection) {
    return server->listDocuments(shopDb, collection, {}).total;
  }
  Json placeHolder() { return get(ids::storagePlaces, place).at("jobID"); }
};

const std::string kRjsCutText =
    "Keine Verbindung zum Server 127.0.0.1: Die Verbindung wurde unterbrochen.";

TEST_F(RemoteJobSave, ABreakAnywhereBeforeTheCommitLeavesNothingBehind) {
  auto step = [](const char* action) {
    return [action](const ServerRequest& r) { return rjsStepOf(r) == action; };
  };
  auto journalEntry = [](const ServerRequest& r) { return rjsCreatesIn(r, ids::jobSaveJournal); };
  struct Case {
    const char* what;
    std::function<bool(const ServerRequest&)> at;
    Cut cut;
    std::string message;
  };
  const Case cases[] = {
      {"journal entry on its way", journalEntry, Cut::onTheWay, kRjsCutText},
      {"journal entry written, answer lost", journalEntry, Cut::answerLost, kRjsCutText},
      {"place claim on its way", step("takeStoragePlace"), Cut::onTheWay, kRjsCutText},
      {"place claimed, answer lost", step("takeStoragePlace"), Cut::answerLost, kRjsCutText},
      {"commit on its way", step("commitJobSave"), Cut::onTheWay, kRjsCutText},
      {"error page at the commit", step("commitJobSave"), Cut::serverError,
       "Der Server hat einen Fehler gemeldet (HTTP 500). Bitte später erneut versuchen."},
  };
  long long taken = 41;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    breakAt(c.at, c.cut);
    std::string failure;
    try {
      jobs->createJob(newJob(), customer, device, "Erika", store, {});
    } catch (const backend::BackendException& e) {
      failure = e.message();
    } catch (const std::exception& e) {
      failure = std::string("not from the server: ") + e.what();
    }
    restore();
    EXPECT_EQ(failure, c.message);
    EXPECT_EQ(matched, 1);  // sent once, not again by the transport
    // The number is gone for good; nothing else of the save remains.
    EXPECT_EQ(counter(), ++taken);
    EXPECT_EQ(total(ids::jobs), 0);
    EXPECT_TRUE(placeHolder().is_null());
    EXPECT_EQ(total(ids::jobSaveJournal), 0);
  }
  const auto saved = jobs->createJob(newJob(), customer, device, "Erika", store, {});
  EXPECT_EQ(saved.number, std::to_string(taken + 1));
  EXPECT_EQ(placeHolder(), saved.id);
}

// The entry of an update reached the server but its answer did not: it is undone at once,
// so it cannot later give back the place that the repeated save took.
TEST_F(RemoteJobSave, AnEntryWhoseAnswerWasLostIsUndoneBeforeTheSaveIsRepeated) {
  Job unplaced = newJob();
  unplaced.storagePlaceId.reset();
  unplaced.storage = "";
  const Job created = jobs->createJob(unplaced, customer, device, "Erika", store, {});
  Job placed = created;
  placed.storagePlaceId = place;
  placed.storage = "A1";
  breakAt([](const ServerRequest& r) { return rjsCreatesIn(r, ids::jobSaveJournal); },
          Cut::answerLost);
  const auto failure = failureOf([&] {
    jobs->updateJob(placed, "Erika", created, customer, store, std::nullopt, {}, std::nullopt,
                    std::nullopt);
  });
  restore();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message(), kRjsCutText);
  EXPECT_EQ(total(ids::jobSaveJournal), 0);
  EXPECT_TRUE(placeHolder().is_null());

  const Job saved = jobs->updateJob(placed, "Erika", created, customer, store, std::nullopt, {},
                                    std::nullopt, std::nullopt);
  EXPECT_EQ(placeHolder(), created.id);
  EXPECT_EQ(jobs->finishInterruptedSaves(), 0);
  EXPECT_EQ(placeHolder(), created.id);
  EXPECT_EQ(saved.storagePlaceId, place);
}

TEST_F(RemoteJobSave, WhatCannotBeGivenBackIsLoggedAndGivenBackByTheNextSave) {
  breakAt([](const ServerRequest& r) { return rjsStepOf(r) == "commitJobSave"; }, Cut::onTheWay,
          /*staysDown=*/true);
  const auto failure =
      failureOf([&] { jobs->createJob(newJob(), customer, device, "Erika", store, {}); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code(), 0);
  // The commit may have reached the server before the cut: the caller is told so.
  EXPECT_EQ(failure->message(),
            kRjsCutText +
                " Ob der Auftrag gespeichert wurde, steht nicht fest: bitte in der "
                "Auftragsliste nachsehen, bevor er noch einmal gespeichert wird.");

  // No job, but its place stays claimed under the id the job would have had.
  EXPECT_EQ(total(ids::jobs), 0);
  const std::string heldFor = placeHolder().get<std::string>();
  const auto entries = server->listDocuments(shopDb, ids::jobSaveJournal, {});
  ASSERT_EQ(entries.total, 1);
  const std::string entry = entries.documents[0].at("$id").get<std::string>();
  bool named = false;
  std::istringstream lines(rjsLog());
  for (std::string line; std::getline(lines, line);)
    named = named ||
            (line.find(entry) != std::string::npos && line.find(heldFor) != std::string::npos &&
             line.find(place) != std::string::npos && line.find("42") != std::string::npos);
  EXPECT_TRUE(named) << "no log line names entry " << entry << ", job " << heldFor << ", place "
                     << place;

  restore();
  EXPECT_EQ(jobs->finishInterruptedSaves(), 1);
  EXPECT_TRUE(placeHolder().is_null());
  EXPECT_EQ(total(ids::jobSaveJournal), 0);
  EXPECT_EQ(jobs->createJob(newJob(), customer, device, "Erika", store, {}).number, "43");
}

// The server carried out the commit but its answer was lost: the undo that follows finds
// the save decided, and the caller gets the job the server holds, as after any save.
// Saving it again makes no second job and counts nothing twice.
TEST_F(RemoteJobSave, ACommitWhoseAnswerIsLostIsTheSaveTheServerWrote) {
  // The confirmation's notice line is a checked write of its own; without the mail only
  // the save's commit is counted.
  jobs->mail.sendJobEmail = {};
  auto commit = [](const ServerRequest& r) { return rjsStepOf(r) == "commitJobSave"; };
  breakAt(commit, Cut::answerLost);
  const Job created = jobs->createJob(newJob(), customer, device, "Erika", store, {});
  EXPECT_EQ(matched, 1);
  restore();
  EXPECT_EQ(created.number, "42");
  EXPECT_EQ(created.storagePlaceId, place);
  auto written = server->listDocuments(shopDb, ids::jobs, {});
  ASSERT_EQ(written.total, 1);
  EXPECT_EQ(written.documents[0].at("$id"), created.id);
  EXPECT_EQ(placeHolder(), created.id);
  EXPECT_EQ(total(ids::jobSaveJournal), 0);

  // An edit that gives the place back takes nothing: its commit is cut the same way.
  Job edited = created;
  edited.storagePlaceId.reset();
  edited.storage = "";
  breakAt(commit, Cut::answerLost);
  const Job saved = jobs->updateJob(edited, "Erika", created, customer, store, std::nullopt, {},
                                    std::nullopt, std::nullopt);
  EXPECT_EQ(matched, 1);
  restore();
  EXPECT_FALSE(saved.storagePlaceId);
  EXPECT_TRUE(placeHolder().is_null());

  jobs->updateJob(saved, "Erika", saved, customer, store, std::nullopt, {}, std::nullopt,
                  std::nullopt);
  written = server->listDocuments(shopDb, ids::jobs, {});
  ASSERT_EQ(written.total, 1);
  EXPECT_EQ(written.documents[0].at("$id"), created.id);
  EXPECT_TRUE(written.documents[0].at("storagePlaceID").is_null());
  EXPECT_EQ(counter(), 42);
  AppwriteStatisticsRepository statistics{backend::Databases(user), backend::Realtime(user)};
  EXPECT_EQ(statistics.loadStatisticDocument(StatisticsCategory::newJobs)
                .value(StatisticsCategory::newJobs)
                .at(DateTime::now().month() - 1),
            1);
  EXPECT_EQ(total(ids::jobSaveJournal), 0);
}

TEST_F(RemoteJobSave, AWriteWhoseAnswerIsLostIsNotSentAgain) {
  auto owner = remoteOwner();
  // The connection of this read is the one the write goes out on.
  owner->getDocument(shopDb, ids::statuses, accepted.id, {});
  breakAt([](const ServerRequest& r) { return rjsCreatesIn(r, ids::statuses); }, Cut::answerLost);
  const auto failure = failureOf([&] {
    owner->createDocument(shopDb, ids::statuses, "unique()", Json{{"name", "Neu"}}, std::nullopt);
  });
  const int sent = matched;
  restore();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message(), kRjsCutText);
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(total(ids::statuses), 2);  // "Angenommen" and the one written
}

// The transaction a request belongs to: named in its body, or in the path of the
// transaction's own routes ("" for none).
std::string rjsTransactionOf(const ServerRequest& r) {
  const std::string routes = "/v1/databases/transactions/";
  if (r.path.rfind(routes, 0) == 0) return r.path.substr(routes.size());
  const Json body = Json::parse(r.body, nullptr, false);
  return body.is_object() ? body.value("transactionId", std::string()) : "";
}

bool rjsWrite(const ServerRequest& r) {
  return r.method != "GET" && r.path.find("/documents") != std::string::npos;
}

long long rjsNewJobsThisMonth(const std::shared_ptr<backend::BackendClient>& client) {
  AppwriteStatisticsRepository statistics{backend::Databases(client), backend::Realtime(client)};
  return statistics.loadStatisticDocument(StatisticsCategory::newJobs)
      .value(StatisticsCategory::newJobs)
      .at(DateTime::now().month() - 1);
}

// The commit step of a save stages its writes; the runtime running it dies after the
// first, the second or the third: nothing of the step is written, and the save is undone
// as any failed save.
TEST_F(RemoteJobSave, AStepCutAfterAnyOfItsWritesLeavesNothingOfIt) {
  const std::string locks = std::string("/collections/") + schema::kSerialLocks + "/";
  for (const int kept : {1, 2, 3}) {
    SCOPED_TRACE("cut after write " + std::to_string(kept));
    std::mutex m;
    bool armed = false, down = false;
    std::string cut;  // the transaction whose runtime died
    int writes = 0;
    appwrite->setFault([&](const ServerRequest& r) -> std::optional<RawAnswer> {
      std::lock_guard lock(m);
      if (rjsStepOf(r) == "commitJobSave") armed = true;
      // The runtime's requests carry the key. The lock stays out of the cut, so that the
      // next save need not wait for its lease.
      const bool runtime = !r.header("X-Appwrite-Key").empty();
      if (!runtime) down = false;  // the program goes on after the step's answer
      if (!runtime || r.path.find(locks) != std::string::npos) return std::nullopt;
      if (down) return RawAnswer{""};
      if (armed && rjsWrite(r) && ++writes == kept + 1) {
        cut = rjsTransactionOf(r);
        down = true;
        return RawAnswer{""};
      }
      return std::nullopt;
    });
    const auto failure =
        failureOf([&] { jobs->createJob(newJob(), customer, device, "Erika", store, {}); });
    appwrite->setFault(nullptr);
    ASSERT_GT(writes, kept);
    EXPECT_TRUE(failure);
    std::map<std::string, std::string> states;
    for (const auto& [id, state] : appwrite->transactions()) states[id] = state;
    EXPECT_EQ(states[cut], "pending");  // never committed; it ends with its time-out

    jobs->finishInterruptedSaves();
    EXPECT_EQ(total(ids::jobs), 0);
    EXPECT_TRUE(placeHolder().is_null());
    EXPECT_EQ(total(ids::jobSaveJournal), 0);
    EXPECT_EQ(rjsNewJobsThisMonth(user), 0);
  }
  // The lock was given back: the next save goes through at once.
  const Job saved = jobs->createJob(newJob(), customer, device, "Erika", store, {});
  EXPECT_EQ(placeHolder(), saved.id);
  EXPECT_EQ(rjsNewJobsThisMonth(user), 1);
}

// The commit of the step's transaction is cut: when the server carried it out, the step
// reads the transaction's state and is done; when the commit never arrived, the step
// rolls the transaction back and runs once more. Either way the commit is sent once per
// transaction and the save is written once.
TEST_F(RemoteJobSave, ACommitWhoseAnswerIsLostIsLookedUpNotSentAgain) {
  // The confirmation's notice line is a checked write of its own; without the mail only
  // the save's commit is counted.
  jobs->mail.sendJobEmail = {};
  struct Case {
    const char* what;
    bool carriedOut;
    std::vector<std::string> states;  // of the commit step's transactions
  };
  const Case cases[] = {
      {"commit carried out, answer lost", true, {"committed"}},
      {"commit lost on its way", false, {"rolled_back", "committed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::mutex m;
    bool armed = false, done = false;
    std::vector<std::string> commitStepTransactions;
    std::map<std::string, int> commits;
    appwrite->setFault([&](const ServerRequest& r) -> std::optional<RawAnswer> {
      std::lock_guard lock(m);
      if (rjsStepOf(r) == "commitJobSave") armed = true;
      const std::string txn = rjsTransactionOf(r);
      if (!armed || txn.empty()) return std::nullopt;
      if (std::find(commitStepTransactions.begin(), commitStepTransactions.end(), txn) ==
          commitStepTransactions.end())
        commitStepTransactions.push_back(txn);
      if (r.method != "PATCH" || Json::parse(r.body).value("commit", false) != true)
        return std::nullopt;
      ++commits[txn];
      if (done) return std::nullopt;
      done = true;
      return RawAnswer{"", false, c.carriedOut};
    });
    const long long before = total(ids::jobs);
    const Job saved = jobs->createJob(newJob(), customer, device, "Erika", store, {});
    appwrite->setFault(nullptr);
    EXPECT_TRUE(done);
    for (const auto& [txn, n] : commits) EXPECT_EQ(n, 1) << txn;
    std::map<std::string, std::string> states;
    for (const auto& [id, state] : appwrite->transactions()) states[id] = state;
    std::vector<std::string> seen;
    for (const auto& id : commitStepTransactions) seen.push_back(states[id]);
    EXPECT_EQ(seen, c.states);
    EXPECT_EQ(total(ids::jobs), before + 1);
    EXPECT_EQ(placeHolder(), saved.id);
    EXPECT_EQ(total(ids::jobSaveJournal), 0);
    EXPECT_EQ(rjsNewJobsThisMonth(user), before + 1);
    // The next save needs the place: the one just saved gives it back.
    jobs->updateJob(saved.copyWith({.archived = true}), "Erika", saved, customer, store,
                    std::nullopt, {}, std::nullopt, std::nullopt);
  }
}

// Two steps on the server find the lock of a step that died. Both read it before either
// acts, and the first to act is in before the second acts on what it read: only one is
// in at a time, the other waits its turn.
using RemoteSerialLock = RemoteShopTest;

TEST_F(RemoteSerialLock, OfTwoTakersOfAnExpiredLockOnlyOneGetsIn) {
  server->createCollection(ids::globalDatabase, schema::kSerialLocks, "serialLocks");
  const long long past = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count() -
                         60000;
  server->createDocument(ids::globalDatabase, schema::kSerialLocks, shopDb,
                         Json{{"holder", "tot"}, {"until", past | 1}}, std::vector<std::string>{});
  const std::string lockPath = std::string("/v1/databases/") + ids::globalDatabase +
                               "/collections/" + schema::kSerialLocks + "/documents/" + shopDb;

  // Each taker reads the lock and then writes; the first write waits for the second
  // (both have read by then), the second waits until the first taker is in.
  std::mutex m;
  std::condition_variable changed;
  int writes = 0, entered = 0, inside = 0, most = 0;
  bool secondWent = false;
  // The first is in and makes no request: any read is the second's.
  bool secondReadAgain = false;
  const auto patience = std::chrono::seconds(10);
  appwrite->setFault([&](const ServerRequest& r) -> std::optional<RawAnswer> {
    if (r.path.rfind(lockPath, 0) != 0) return std::nullopt;
    std::unique_lock lock(m);
    if (r.method == "GET") {
      secondReadAgain = secondReadAgain || secondWent;
    } else {
      const int write = writes++;
      changed.notify_all();
      if (write == 0) changed.wait_for(lock, patience, [&] { return writes > 1; });
      if (write == 1) {
        changed.wait_for(lock, patience, [&] { return entered > 0; });
        secondWent = true;
      }
    }
    changed.notify_all();
    return std::nullopt;
  });

  auto take = [&] {
    auto o = options();
    o.apiKey = AppwriteTestServer::kApiKey;
    auto admin = backend::RemoteAdmin::open({o.endpoint, o.projectId, o.apiKey});
    RemoteSerialServer steps(
        backend::RemoteBackendClient::open(o), *admin,
        {std::chrono::seconds(120), std::chrono::seconds(20), std::chrono::milliseconds(10)});
    try {
      steps.exclusive(shopDb, [&](const auto&) {
        std::unique_lock lock(m);
        ++entered;
        most = std::max(most, ++inside);
        changed.notify_all();
        // The first stays in until the second has come in as well or has seen it inside.
        changed.wait_for(lock, patience, [&] { return entered == 2 || secondReadAgain; });
        --inside;
      });
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  };
  std::thread first(take), second(take);
  first.join();
  second.join();
  appwrite->setFault(nullptr);

  EXPECT_GE(writes, 2);
  EXPECT_EQ(entered, 2);
  EXPECT_EQ(most, 1);
  const Json lock = server->getDocument(ids::globalDatabase, schema::kSerialLocks, shopDb, {});
  EXPECT_EQ(lock.at("until").get<long long>() % 2, 0);  // given back
}

}  // namespace
}  // namespace korvanto::test
