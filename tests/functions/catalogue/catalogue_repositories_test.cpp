/*
 * Checks the status, process, fault and device repositories against the server that the shop
 * fixture provides. Records are created through a repository or written straight to the server;
 * the direct way sets up states such as two main processes or a fault without a counter. Results
 * are then read back through the repository or from the server to see what was stored. The stream
 * test subscribes first and writes afterwards, and the last test uses a client whose read of one
 * chosen document fails.
 */
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/cache.h"
#include "core/logger.h"
#include "functions/catalogue/recording_client.h"
#include "functions/shop_fixture.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/process_repository/appwrite_process_repository.h"
#include "packages/status_repository/appwrite_status_repository.h"
#include "support/test_env.h"

namespace korvanto::test {
namespace {

class CatalogueTest : public ShopTest {
 protected:
  // Goes through the repository, so the tests that use it also exercise createStatus.
  Status status(long long index, const std::string& name,
                StatusType type = StatusType::defaultStatus) {
    Status s;
    s.index = index;
    s.name = name;
    s.type = type;
    return AppwriteStatusRepository(databases(), realtime()).createStatus(s);
  }
  // Writes past the repository on purpose: createProcess would take the main mark from the others,
  // and a test needs two main processes at once.
  Process process(long long index, const std::string& name, bool main) {
    Json stored = server->createDocument(
        shopDb, ids::processes, "unique()",
        {{"index", index}, {"name", name}, {"main", main}, {"storeID", storeId}}, std::nullopt);
    return Process::fromEntity(ProcessEntity::fromJson(stored));
  }
  // nullopt leaves the counter field out of the document, which is a different state from a stored
  // 0.
  Error fault(long long index, const std::string& name, std::optional<long long> timesUsed = 0) {
    Json data{{"index", index}, {"name", name}, {"storeID", storeId}};
    if (timesUsed) data["timesUsed"] = *timesUsed;
    return Error::fromEntity(ErrorEntity::fromJson(
        server->createDocument(shopDb, ids::faults, "unique()", data, std::nullopt)));
  }
  // Gives the message of what f throws, or an empty text if it throws nothing, so a comparison
  // with an expected message also fails when no exception comes.
  std::string errorText(const std::function<void()>& f) {
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(CatalogueTest, StatusSearchAndLookups) {
  AppwriteStatusRepository repo(databases(), realtime());
  // An empty catalogue is reported by an exception with a German message, not by a blank status.
  for (const auto& text :
       {errorText([&] { repo.getFirstStatus(); }), errorText([&] { repo.getLastStatus(); })})
    EXPECT_EQ(text, "Es ist kein Status angelegt.");

  // Created out of index order, so the lookups for first and last cannot pass by following the
  // order of creation.
  status(3, "Angenommen");
  status(5, "In Reparatur");
  status(7, "Rückruf 5 Tage", StatusType::kvaAsked);
  status(9, "KVA angefragt", StatusType::kvaAsked);
  status(1, "Abgeholt");

  auto five = repo.queryStatus("5");
  ASSERT_EQ(five.total, 2);  // index 5, and the name holding 5
  EXPECT_EQ(five.items[0].name, "In Reparatur");
  EXPECT_EQ(five.items[1].name, "Rückruf 5 Tage");
  EXPECT_EQ(repo.getFirstStatus().index, 1);
  EXPECT_EQ(repo.getLastStatus().index, 9);
  // Two statuses have this type; the one with the lower index is taken, 7 before 9.
  EXPECT_EQ(repo.getKVAStauts().index, 7);

  auto rows = repo.generateCsvRows();
  // One header row and five statuses. The rows follow the index, so "Abgeholt" with index 1 comes
  // first.
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0][0], "status-Index");
  EXPECT_EQ(rows[1][1], "Abgeholt");

  auto kva = repo.getKVAStauts();
  // With index 7 deleted the lookup falls to index 9; once that is gone too, it throws.
  repo.deleteStatus(kva);
  repo.deleteStatus(repo.getKVAStauts());
  EXPECT_EQ(errorText([&] { repo.getKVAStauts(); }),
            "Es ist kein Status vom Typ „KVA angefordert“ angelegt.");
}

TEST_F(CatalogueTest, OnlyOneMainProcess) {
  AppwriteProcessRepository repo(databases(), realtime());
  // Two marked processes exist before the create call, so the repository has to clear every
  // earlier mark and not just one.
  auto a = process(1, "Vor Ort", true);
  auto b = process(2, "Einsenden", true);
  Process created;
  created.index = 3;
  created.name = "Abholung";
  created.main = true;
  // The returned process replaces the local one because the checks below need the id of the stored
  // document.
  created = repo.createProcess(created);
  auto mains = repo.getMainProcesses();
  ASSERT_EQ(mains.size(), 1u);
  EXPECT_EQ(mains[0].id, created.id);
  EXPECT_FALSE(repo.getProcessById(a.id).main);
  EXPECT_FALSE(repo.getProcessById(b.id).main);

  // updating the main process keeps it main; making another one main moves the mark
  EXPECT_TRUE(repo.updateProcess(created).main);
  auto promoted = repo.getProcessById(a.id);
  // promoted was read afresh, as the local copy a still carries the mark it had when it was
  // written.
  promoted.main = true;
  repo.updateProcess(promoted);
  EXPECT_EQ(repo.getMainProcess().id, a.id);
  EXPECT_FALSE(repo.getProcessById(created.id).main);

  // a process written without main changes no other
  auto plain = repo.getProcessById(b.id);
  // b was read after losing its mark, so this update carries main as false and must leave a's mark
  // alone.
  plain.name = "Einsenden (Paket)";
  repo.updateProcess(plain);
  EXPECT_TRUE(repo.getProcessById(a.id).main);
}

TEST_F(CatalogueTest, MainProcessFallsBackToLowestIndex) {
  AppwriteProcessRepository repo(databases(), realtime());
  EXPECT_EQ(errorText([&] { repo.getMainProcess(); }), "Es ist keine Abwicklung angelegt.");
  // The higher index is created first, so "Vor Ort" can only win by its index. With no process at
  // all the lookup throws; with none marked it falls back and logs that.
  process(4, "Einsenden", false);
  process(2, "Vor Ort", false);
  EXPECT_EQ(repo.getMainProcess().name, "Vor Ort");
  // Flushing comes first so that the message is in the file when it is read.
  logger().flush();
  EXPECT_NE(readFile(logger().filePath()).find("Kein Main Abwicklung gefunden "),
            std::string::npos);
  EXPECT_EQ(repo.generateCsvRows().size(), 3u);
}

TEST_F(CatalogueTest, FaultCounters) {
  AppwriteErrorRepository repo(user);
  EXPECT_FALSE(repo.getMostUsedError());
  auto unused = fault(1, "Display", 0);
  auto legacy = fault(2, "Akku", std::nullopt);  // older documents have no counter
  EXPECT_FALSE(repo.getMostUsedError());  // a counter of 0 names no most used fault

  struct Case {
    std::string id;
    long long step;
    long long expected;
  };
  // The steps build on one another: the first fault goes 0, 1, 0 and then stays at 0, since the
  // counter does not go negative. The missing counter counts as 0, so -1 leaves 0 and 3 gives 3.
  for (const auto& c : {Case{unused.id, 1, 1}, Case{unused.id, -1, 0}, Case{unused.id, -1, 0},
                        Case{legacy.id, -1, 0}, Case{legacy.id, 3, 3}}) {
    repo.incrementErrorCount(c.id, c.step);
    EXPECT_EQ(repo.getErrorById(c.id).timesUsed, c.expected) << c.step;
  }
  // a step below 0 does not write at all
  auto before = server->getDocument(shopDb, ids::faults, unused.id, {});
  repo.incrementErrorCount(unused.id, -1);
  // An unchanged update time shows that no write happened, which the counter's value alone could
  // not tell.
  EXPECT_EQ(server->getDocument(shopDb, ids::faults, unused.id, {})["$updatedAt"],
            before["$updatedAt"]);
  // An unknown id is an error here, whereas listErrorsById passes over it.
  EXPECT_THROW(repo.incrementErrorCount("00000000000000000000"), backend::BackendException);

  EXPECT_EQ(repo.getMostUsedError()->id, legacy.id);
  EXPECT_EQ(repo.getMostUsedError()->timesUsed, 3);

  // two installations counting at once lose nothing
  auto second = member(teamId, "zweite@example.de");
  // The counter stands at 0 again, so 20 steps from each side must give 40. If a step were a
  // separate read and write, both threads could store the same next number and lose one.
  std::thread other([&] {
    AppwriteErrorRepository r(second);
    for (int i = 0; i < 20; ++i) r.incrementErrorCount(unused.id);
  });
  for (int i = 0; i < 20; ++i) repo.incrementErrorCount(unused.id);
  // The thread has to end before the count is read, and it uses local variables of this test by
  // reference.
  other.join();
  EXPECT_EQ(repo.getErrorById(unused.id).timesUsed, 40);
}

TEST_F(CatalogueTest, FaultWritesAndReads) {
  AppwriteErrorRepository repo(user);
  // Removes a leftover entry, so the value taken from the cache below must come from this
  // createError.
  cache().remove("createdError");
  Error e;
  e.index = 4;
  e.name = "Wasserschaden";
  auto created = repo.createError(e);
  EXPECT_EQ(cache().take<Error>("createdError"), created);
  auto stored = server->getDocument(shopDb, ids::faults, created.id, {});
  // The test gave e no store; the stored document nevertheless carries the fixture's.
  EXPECT_EQ(stored["storeID"], storeId);
  EXPECT_EQ(stored["timesUsed"], 0);

  auto other = fault(1, "Display");
  auto third = fault(7, "Kamera");
  // The result keeps the order of the ids asked for, not that of the index, and leaves out the id
  // that does not exist.
  auto found = repo.listErrorsById({third.id, "00000000000000000000", other.id});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].id, third.id);
  EXPECT_EQ(found[1].id, other.id);

  // Two records after skipping one: the indexes are 1, 4 and 7, so the page starts at 4,
  // "Wasserschaden". The total still counts all three.
  auto page = repo.listErrors(2, 1);
  EXPECT_EQ(page.total, 3);
  ASSERT_EQ(page.items.size(), 2u);
  EXPECT_EQ(page.items[0].name, "Wasserschaden");
  EXPECT_EQ(repo.generateCsvRows().size(), 4u);

  repo.deleteError(created);
  EXPECT_EQ(repo.listAllErrorsLocal().size(), 2u);
}

TEST_F(CatalogueTest, FaultSearchFilteredByDevicePrices) {
  AppwriteErrorRepository repo(user);
  auto display = fault(1, "Display");
  auto displayGlass = fault(2, "Displayglas");
  auto displayFlex = fault(3, "Displayflex");
  // A fault is dropped when the flag of its first price entry is false. That removes "Display",
  // while "Displayglas" stays in spite of its second entry.
  std::vector<ErrorPrice> prices{{display.id, 89.0, false},
                                 {displayGlass.id, 49.0, true},
                                 {displayGlass.id, 59.0, false}};  // the first entry counts
  auto page = repo.queryErrors("display", prices);
  EXPECT_EQ(page.total, 3);  // the server's count of the search
  ASSERT_EQ(page.items.size(), 2u);
  EXPECT_EQ(page.items[0].id, displayGlass.id);
  EXPECT_EQ(page.items[1].id, displayFlex.id);  // no entry: kept
  EXPECT_EQ(repo.queryErrors("display").items.size(), 3u);
  // Digits also search the index: no name here contains a 2, but "Displayglas" has index 2.
  EXPECT_EQ(repo.queryErrors("2").items.size(), 1u);
}

TEST_F(CatalogueTest, StreamsOfEachCollection) {
  // Counts of readable and unreadable elements per stream.
  std::mutex m;
  // The callbacks may run on another thread, so access to the map goes through the mutex.
  std::map<std::string, std::pair<int, int>> seen;
  auto count = [&](std::string name) {
    // The inner lambda is generic because the streams deliver different element types; an empty
    // element stands for a document that could not be read. The name is copied, as the outer
    // parameter is gone by the time a callback runs.
    return [&, name](const auto& element) {
      std::lock_guard lock(m);
      (element ? seen[name].first : seen[name].second)++;
    };
  };
  AppwriteStatusRepository statuses(databases(), realtime());
  AppwriteProcessRepository processes(databases(), realtime());
  AppwriteErrorRepository faults(user);
  AppwriteDeviceRepository devices(user);
  // Subscribed before the writes below, so that their events reach the callbacks.
  std::vector<frame::StreamSubscription> subs{
      statuses.status(count("status")), processes.process(count("process")),
      faults.error(count("error")), devices.device(count("device"))};

  status(1, "Neu");
  // Written directly because its type 9 does not read as a status; the stream should report it as
  // one unreadable element.
  server->createDocument(shopDb, ids::statuses, "unique()",
                         {{"name", "Kaputt"}, {"index", 2}, {"type", 9}}, std::nullopt);
  process(1, "Vor Ort", true);
  fault(1, "Display");
  Device d;
  d.group = "Tablet";
  d.manufacturer = "Acme";
  d.modell = "T1";
  devices.createDevice(d);
  // Events arrive some time after the writes, so the counts are polled instead of being compared
  // once.
  EXPECT_TRUE(eventually([&] {
    std::lock_guard lock(m);
    return seen["status"] == std::pair{1, 1} && seen["process"].first == 1 &&
           seen["error"].first == 1 && seen["device"].first == 1;
  }));
  // The callbacks refer to the mutex and the map of this test, so the streams are ended before it
  // returns.
  for (auto& s : subs) s.cancel();
}

// A read of one document fails as a server that is briefly away would.
class UnreachableDocumentClient : public RecordingClient {
 public:
  using RecordingClient::RecordingClient;
  // Id of the document whose read fails with 503; reads of other ids go on to the base class.
  std::string unreachable;
  Json getDocument(const std::string& db, const std::string& coll, const std::string& id,
                   const std::vector<std::string>& queries) override {
    if (id == unreachable)
      throw backend::BackendException(503, "general_server_error", "Server nicht erreichbar");
    return RecordingClient::getDocument(db, coll, id, queries);
  }
};

// Lists by id drop deleted records only: a passing failure must not make a caller that
// writes the list back lose the record.
TEST_F(CatalogueTest, ListsByIdSkipOnlyDeletedRecords) {
  auto display = fault(1, "Display");
  auto akku = fault(2, "Akku");
  // The test keeps its own pointer to the client, so the failure can be switched on after the
  // repositories are built.
  auto client = std::make_shared<UnreachableDocumentClient>(user);
  AppwriteErrorRepository faults(client);
  EXPECT_EQ(faults.listErrorsById({display.id, "00000000000000000000", akku.id}).size(), 2u);
  client->unreachable = akku.id;
  // The 503 has to reach the caller. Returning only "Display" would look exactly like a deleted
  // "Akku".
  EXPECT_THROW(faults.listErrorsById({display.id, akku.id}), backend::BackendException);

  Json device = server->createDocument(
      shopDb, ids::devices, "unique()",
      {{"group", "Smartphone"}, {"manufacturer", "Apple"}, {"modell", "iPhone 12"}, {"storeID", storeId}}, std::nullopt);
  AppwriteDeviceRepository devices(client);
  const std::string deviceId = device["$id"];
  EXPECT_EQ(devices.listDevicesById({deviceId, "00000000000000000000"}).size(), 1u);
  // The same rule for devices: the record was listed a moment ago, and now its failed read must
  // throw instead of shortening the list.
  client->unreachable = deviceId;
  EXPECT_THROW(devices.listDevicesById({deviceId}), backend::BackendException);
}

}  // namespace
}  // namespace korvanto::test
