/*
 * Exercises backup, restore and CSV import through the file handling repository and checks what
 * arrives in the shop's collections, its store document and its statistics. A round trip runs from
 * seeded documents through generateKvxFile or writeKvxFile to a payload, then back through
 * uploadKvx or restoreBackup into the collections. BackupTest supplies a category selection and a
 * small seeded shop, and RestoreTest builds on it with values that are easily damaged on the way.
 * UploadRecorder stands between the repository and the server where a test must see the requests
 * themselves. StoreContext is set apart from the user given to a repository, so a test that
 * switches shops has to change both.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/clock.h"

#include "functions/catalogue/recording_client.h"
#include "functions/file_handling/file_handling_fixture.h"
#include "packages/condition_repository/entities/condition_entity.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/customer_repository/models/customer.h"
#include "packages/device_repository/entities/device_entity.h"
#include "packages/error_repository/entities/error_entity.h"
#include "packages/invoice_repository/entities/invoice_entity.h"
#include "packages/invoice_repository/models/invoice_payment.h"
#include "packages/job_repository/models/job.h"
#include "packages/kva_repository/entities/kva_entity.h"
#include "packages/loaner_repository/entities/loaner_entity.h"
#include "packages/maintenance_repository/entities/maintenance_entity.h"
#include "packages/part_repository/entities/individual_part_entity.h"
#include "packages/part_repository/entities/part_entity.h"
#include "packages/process_repository/entities/process_entity.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"
#include "packages/status_repository/entities/status_entity.h"
#include "packages/storage_place_repository/entities/storage_place_entity.h"
#include "packages/store_repository/entities/store_entity.h"

namespace korvanto::test {
namespace {

class BackupTest : public FileHandlingTest {
 protected:
  // Builds a selection with one entry per category, all set to the same tick. Several collections
  // can share a category, so an entry is added where the category differs from the previous one.
  // This needs the collections of a category to stand next to each other in kvxCollections(): the
  // sequence A, A, B gives two entries, but A, B, A would give three.
  BackupSelection all(bool tick = true) {
    BackupSelection s;
    std::string last;
    for (const auto& k : kvxCollections())
      if (k.category != last) s.emplace_back(last = k.category, tick);
    return s;
  }
  // Reads the store document when called, so changes made to it beforehand, such as new mail
  // settings, are part of the Store handed to the backup.
  Store store() { return Store::fromEntity(StoreEntity::fromJson(storeDocument())); }

  // A few documents of several kinds, each as the program writes it.
  void seedShop() {
    // One customer and one supplier share this collection and differ by category. The number is
    // stored twice, as text and as the numeric numberValue.
    seed(shopDb, ids::customers,
         {{"number", "10001"},
          {"numberValue", 10001},
          {"firstName", "Max"},
          {"lastName", "Muster"},
          {"street", "Weg 1"},
          {"plz", "10115"},
          {"city", "Berlin"},
          {"category", "Kunde"},
          {"storeID", storeId}});
    seed(shopDb, ids::customers,
         {{"number", "70001"},
          {"numberValue", 70001},
          {"firstName", ""},
          {"lastName", "Teile GmbH"},
          {"street", "Ring 2"},
          {"plz", "20095"},
          {"city", "Hamburg"},
          {"category", "Lieferant"},
          {"storeID", storeId}});
    seed(shopDb, ids::statuses, {{"name", "Neu"}, {"index", 1}, {"type", 0}, {"storeID", storeId}});
    seed(shopDb, ids::devices,
         {{"group", "Smartphone"},
          {"manufacturer", "Acme"},
          {"modell", "S1"},
          {"storeID", storeId}});
    seed(shopDb, ids::processes,
         {{"index", 1}, {"name", "Laden"}, {"main", true}, {"storeID", storeId}});
    seed(shopDb, ids::storagePlaces,
         {{"index", 1}, {"name", "A1"}, {"allowedGroups", Json::array()}, {"storeID", storeId}});
    seed(shopDb, ids::faults, {{"index", 1}, {"name", "Display"}, {"storeID", storeId}});
    seed(shopDb, ids::conditions, {{"index", 1}, {"name", "Kratzer"}, {"storeID", storeId}});
    // The record builders below take no store argument, so the context is set before they run. The
    // documents above name their storeID themselves.
    StoreContext::set(shopDb, storeId);
    seed(shopDb, ids::invoiceCancellations, stornoRecordJson("i1"));
    seed(shopDb, ids::invoiceStates, invoiceClosedRecordJson("i2"));
    // The payment belongs to i2, the invoice that is closed above, while i1 is the cancelled one.
    seed(shopDb, ids::invoicePayments,
         InvoicePayment{DateTime::local(2024, 3, 5, 10), 19.5, "i2", "Bar"}.toJson());
  }
};

TEST_F(BackupTest, ThePayloadHoldsTheTickedCategoriesAndNoMailPassword) {
  seedShop();
  // The stored mail settings hold a password and no ssl entry. The backup is expected to drop the
  // first and to write the second as false.
  server->updateDocument(
      ids::globalDatabase, ids::stores, storeId,
      {{"customSMTP",
        R"({"userName":"mail","password":"geheim","host":"smtp.example.de","port":465})"}},
      std::nullopt);
  auto repo = repository();

  // Categories that are not wanted stay in the selection with a false tick, because leaving one
  // out is an error, as the end of this test shows.
  auto selection = all(false);
  for (auto& [category, tick] : selection) tick = category == "Rechnungen";
  Json payload = repo.generateKvxFile(selection, store());
  std::vector<std::string> keys;
  for (const auto& [key, value] : payload.items()) keys.push_back(key);
  // The comparison includes the order of the keys. One ticked category brings four collections,
  // and unticked ones leave no key behind, not even an empty list.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"invoices", "invoiceOpen", "invoicePayments", "storno"}));
  EXPECT_EQ(payload["storno"].size(), 1u);
  EXPECT_EQ(payload["storno"][0]["invoiceID"], "i1");

  payload = repo.generateKvxFile(all(), store());
  // With everything ticked, each entry of kvxCollections() has its own key, the settings included,
  // which are a list with a single object.
  EXPECT_EQ(payload.size(), kvxCollections().size());
  ASSERT_EQ(payload["settings"].size(), 1u);
  // The number of settings fields is fixed here, so a field added to or taken from the backed-up
  // settings makes this line fail and has to be counted in.
  EXPECT_EQ(payload["settings"][0].size(), 33u);
  EXPECT_EQ(payload["settings"][0]["customSMTP"],
            Json::parse(R"({"userName":"mail","host":"smtp.example.de","port":465,"ssl":false})"));
  EXPECT_EQ(payload["customers"].size(), 2u);
  // The server's own keys stay in the backup, here the creation time.
  EXPECT_TRUE(payload["customers"][0].contains("$createdAt"));

  selection = all();
  selection.pop_back();  // "Leihgeräte"
  EXPECT_EQ(failure([&] { repo.generateKvxFile(selection, store()); }),
            "Die Auswahl enthält die Kategorie „Leihgeräte“ nicht");
}

// Uses exactly one full page of documents. A page of 100 cannot tell whether more follow, so the
// reader has to ask again and ends on the empty second page. With 99 documents the first page
// would already be short.
TEST_F(BackupTest, FullReadsEndAtAShortPage) {
  for (int i = 0; i < 100; ++i)
    seed(shopDb, ids::conditions, {{"index", i}, {"name", "Z" + std::to_string(i)}});
  auto recording = std::make_shared<RecordingClient>(user);
  const auto all = repository(recording).downloadAllDocumentsFromCollection(ids::conditions);
  ASSERT_EQ(all.size(), 100u);
  // The recorder wraps the same user client, so the calls listed are those the download made.
  // Since the second page is empty, all.back() is also the last document of the first page, which
  // is where the cursor must stand.
  auto calls = recording->lists(ids::conditions);
  ASSERT_EQ(calls.size(), 2u);
  // the next page goes on after the last document read
  EXPECT_EQ(calls[1].queries,
            (std::vector<std::string>{backend::Query::limit(100),
                                      backend::Query::cursorAfter(all.back().value("$id", ""))}));
}

TEST_F(BackupTest, AStreamedBackupMissesNoDocumentWhenOthersAreDeletedMeanwhile) {
  // Keeps the ids in the order of creation, so that the ten deleted below are the first ones made.
  std::vector<std::string> made;
  for (int i = 0; i < 620; ++i)
    made.push_back(seed(shopDb, ids::conditions, {{"index", i}, {"name", "Z" + std::to_string(i)}}));
  BackupSelection only = all(false);
  // A single ticked category keeps the progress count and the written text to the conditions
  // alone.
  for (auto& [category, on] : only) on = category == "Zustände";
  std::string text;
  bool deleted = false;
  repository().writeKvxFile(
      only, store(), [&](const std::string& piece) { text += piece; },
      [&](const KvxProgress& p) {
        // After the first page, another window deletes ten documents already written:
        // a read by offset would then skip ten of the next page.
        if (!deleted && p.done > 0) {
          // Runs once, guarded by the flag. Progress can be reported before anything has been
          // written, which is why p.done has to be above zero first.
          for (int i = 0; i < 10; ++i)
            server->deleteDocument(shopDb, ids::conditions, made[static_cast<std::size_t>(i)]);
          deleted = true;
        }
        return true;
      });
  // The pieces are no JSON documents by themselves. Only their concatenation is parsed, which also
  // shows that the streamed text is complete.
  const Json written = Json::parse(text);
  std::set<std::string> seen;
  // The set's insert returns false in second for an id it already holds, so a document written
  // twice fails here, while a skipped one fails in the size check below.
  for (const auto& d : written["conditions"]) EXPECT_TRUE(seen.insert(d["$id"]).second);
  // The expected count is 620 and not 610, because the ten deleted documents had been written
  // before they were removed.
  EXPECT_EQ(seen.size(), made.size());
}

TEST_F(BackupTest, ABackupRestoredIntoAnotherShopGivesEqualDocuments) {
  seedShop();
  Json payload = repository().generateKvxFile(all(), store());

  // This condition exists only in the target shop. The import is called with true to overwrite, so
  // the equal counts below also prove that it has gone.
  seed(dbB, ids::conditions, {{"index", 9}, {"name", "Wird ersetzt"}});
  // The import runs as the other shop's user and needs that shop's database and store in the
  // context. With the first shop still set, the two would not belong together.
  StoreContext::set(dbB, storeB);
  repository(userB).uploadKvx(true, payload);

  for (const auto& k : kvxCollections()) {
    // An entry without a collection has no documents to compare. The settings live in the store
    // document and are checked after the loop.
    if (!k.collectionId) continue;
    // The documents are paired by position, so the import has to keep their order as well as their
    // number.
    auto a = documents(shopDb, k.collectionId), b = documents(dbB, k.collectionId);
    ASSERT_EQ(a.size(), b.size()) << k.key;
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(comparable(a[i]), comparable(b[i])) << k.key;
      // The storeID is the one value that must not be carried over: a document from the first shop
      // has to name the shop it was restored into.
      if (a[i].contains("storeID")) {
        EXPECT_EQ(b[i]["storeID"], storeB) << k.key;
      }
    }
  }
  // Settings are compared in the form toJson(true) gives. The team and the database identify the
  // target shop and must stay its own, so they are checked separately below.
  const Json settingsA = StoreEntity::fromJson(storeDocument()).toJson(true);
  Json storeDocB = server->getDocument(ids::globalDatabase, ids::stores, storeB, {});
  EXPECT_EQ(StoreEntity::fromJson(storeDocB).toJson(true), settingsA);
  EXPECT_EQ(storeDocB["teamID"], teamB);
  EXPECT_EQ(storeDocB["storeSpecificDatabase"], dbB);
}

// Writes down the files uploaded and the executions started.
class UploadRecorder : public RecordingClient {
 public:
  using RecordingClient::RecordingClient;
  // Each file is noted as bucket and name joined by a slash. Each body is preceded by the function
  // id, with the word async between them for a background execution. asyncExecutions holds the ids
  // the server gave to those background runs.
  std::vector<std::string> fileNames, bodies, asyncExecutions;
  Json createFile(const std::string& bucket, const std::string& id, const std::string& name,
                  const std::string& bytes,
                  const std::optional<std::vector<std::string>>& permissions) override {
    fileNames.push_back(bucket + "/" + name);
    return RecordingClient::createFile(bucket, id, name, bytes, permissions);
  }
  Json createExecution(const std::string& functionId, const std::string& body,
                       bool async) override {
    // Noted before the call is passed on, so a request whose execution throws is still in the
    // list. The execution id can only be noted afterwards, because the server assigns it.
    bodies.push_back(functionId + (async ? " async " : " ") + body);
    Json execution = RecordingClient::createExecution(functionId, body, async);
    if (async) asyncExecutions.push_back(execution.at("$id"));
    return execution;
  }
};

TEST_F(BackupTest, UploadsTheFileAndPollsSoonThenLessOften) {
  // The repository is not given this clock, yet the file name checked below carries its time down
  // to the millisecond. It therefore has to exist before the upload starts.
  ManualClock clock(DateTime::local(2024, 3, 5, 14, 7, 9, 123).microsecondsSinceEpoch());
  auto recorder = std::make_shared<UploadRecorder>(user);
  std::vector<std::chrono::milliseconds> waits;
  // The wait function replaces the real pause. It writes down the time asked for but sleeps 25 ms,
  // so the background import still gets time to run while the test does not sit through waits of
  // up to five seconds.
  AppwriteFileHandlingRepository repo(recorder, [&](std::chrono::milliseconds w) {
    waits.push_back(w);
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  });
  repo.uploadKvx(true, Json{{"conditions", Json::array()}});

  ASSERT_EQ(recorder->fileNames.size(), 1u);
  EXPECT_EQ(recorder->fileNames[0], std::string(ids::transferFiles) + "/upload_" + storeId +
                                        "_2024-03-05T14:07:09.123.kvx");
  // Two executions are expected: the background import and one direct call that asks for its
  // errors. The polls in between create no execution.
  ASSERT_EQ(recorder->bodies.size(), 2u);
  const std::string prefix = std::string(ids::importFunction) + " async ";
  // Searching backwards from position 0 can only match at the start, so this tests that the entry
  // begins with the prefix.
  ASSERT_EQ(recorder->bodies[0].rfind(prefix, 0), 0u);
  const Json body = Json::parse(recorder->bodies[0].substr(prefix.size()));
  std::vector<std::string> keys;
  for (const auto& [key, value] : body.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"targetDatabase", "storeID", "kvxID", "useTemplate",
                                            "overwrite", "deleteFile"}));
  EXPECT_EQ(body["targetDatabase"], shopDb);
  EXPECT_EQ(body["useTemplate"], false);
  EXPECT_EQ(body["deleteFile"], true);
  // The request asked for the file to be deleted, and by the time uploadKvx returns the transfer
  // bucket must no longer hold it.
  EXPECT_FALSE(fileExists(body["kvxID"]));
  // The error check has to name the execution started before it, which ties the two calls
  // together. The text is compared as a whole, so the key order counts too.
  const Json check{{"checkForErrors", true}, {"executionId", recorder->asyncExecutions[0]}};
  EXPECT_EQ(recorder->bodies[1], std::string(ids::importFunction) + " " + check.dump());
  ASSERT_FALSE(waits.empty());
  // 50 ms first, then doubling up to five seconds.
  std::chrono::milliseconds expected(50);
  // The number of waits depends on how fast the import ends, so each one is checked against the
  // running series instead of a fixed list: 50, 100, 200, 400, 800, 1600, 3200, then 5000 in place
  // of 6400.
  for (auto w : waits) {
    EXPECT_EQ(w, expected);
    expected = std::min<std::chrono::milliseconds>(expected * 2, std::chrono::seconds(5));
  }

  // a template is named, not uploaded
  recorder->fileNames.clear();
  // Cleared so that index 0 below means the request of the second run.
  recorder->bodies.clear();
  // The call is expected to fail, but its request can still be inspected because the recorder
  // notes the body before passing it on.
  EXPECT_NE(failure([&] { repo.uploadKvx(false, std::nullopt, "vorlage1"); }), "");
  EXPECT_TRUE(recorder->fileNames.empty());
  const Json templateBody = Json::parse(recorder->bodies[0].substr(prefix.size()));
  EXPECT_EQ(templateBody["kvxID"], "vorlage1");
  EXPECT_EQ(templateBody["useTemplate"], true);
}

TEST_F(BackupTest, CsvRowsBecomeDocumentsOfTheShop) {
  auto repo = repository();
  // Only the first nine customer columns are given. The remaining ones, from the email on, are
  // optional and may be missing from the file.
  const std::vector<std::string> headers{"Nr",    "Anrede", "Titel", "Vorname", "Nachname",
                                         "Firma", "Straße", "PLZ",   "Ort"};
  std::vector<CsvDataRow> rows{
      {"10001", "Herr", "", "Max", "Muster", "", "Weg 1", "10115", "Berlin"},
      {"10002", "Frau", "Dr.", "Erika", "Muster", "Acme", "Weg 2", "10115", "Berlin"}};
  repo.uploadCsvFile("customers", customerCsvFields(), headers, rows, false);

  auto customers = documents(shopDb, ids::customers);
  ASSERT_EQ(customers.size(), 2u);
  // The summary joins number, names, firm and address. The form of address and the title, here
  // Frau and Dr., are left out of it.
  EXPECT_EQ(customers[1]["summary"], "10002 Erika Muster Acme Weg 2 10115 Berlin");
  EXPECT_EQ(customers[1]["storeID"], storeId);
  EXPECT_EQ(storeDocument()["customerCount"], 2);

  // a cell that does not convert stops the import before anything is sent
  const int pollsBefore = polls;
  // The row in the message is counted as in the file, with the header as row 1. The bad cell is in
  // the second data row, hence row 3.
  EXPECT_EQ(failure([&] {
              repo.uploadCsvFile("errors", errorCsvFields(), {"Index", "Name"},
                                 {{"1", "Display"}, {"eins", "Akku"}}, true);
            }),
            "„eins“ ist keine ganze Zahl (Zeile: 3, Spalte Index)");
  // An unchanged poll count shows that no import was started, although the first row was valid.
  EXPECT_EQ(polls.load(), pollsBefore);
}

TEST_F(BackupTest, CsvCustomersWithoutANumberTakeTheNextOnesAboveTheFile) {
  // Both counters start below what the file holds or needs: customers continue from 100 and
  // suppliers from 70000 unless the file itself contains a higher number.
  server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                         {{"customerNumber", 100}, {"deliveryNumber", 70000}}, std::nullopt);
  const std::vector<std::string> headers{"Nr",    "Anrede",  "Titel",       "Vorname",  "Nachname",
                                         "Firma", "Straße",  "PLZ",         "Ort",      "Email",
                                         "Mobil", "Telefon", "Mitarbeiter", "Kategorie"};
  // Builds one row in the order of the 14 headers above. Number, last name and category vary,
  // since they decide which number is given and how the record is found again.
  auto row = [](const char* number, const char* last, const char* category) {
    return CsvDataRow{number,  "Herr",   "", "Max", last, "", "Weg 1",
                      "10115", "Berlin", "", "",    "",   "", category};
  };
  std::vector<CsvImportAttribute> fields = customerCsvFields();
  // The highest customer number in the file, 23050, beats the counter at 100, so the two customers
  // without a number get 23051 and 23052 in row order, even the one standing before 23050. A cell
  // of blanks counts as empty. The supplier draws on its own counter and gets 70000 + 1.
  repository().uploadCsvFile("customers", fields, headers,
                             {row("", "Erster", "Kunde"), row("23050", "Mit", "Kunde"),
                              row("  ", "Zweiter", "Kunde"), row("", "Teile", "Lieferant")},
                             false);
  std::map<std::string, Json> byName;
  for (const auto& d : documents(shopDb, ids::customers)) byName[d["lastName"]] = d;
  // The last names are all different, so four entries mean that no row was lost.
  ASSERT_EQ(byName.size(), 4u);
  EXPECT_EQ(byName["Erster"]["number"], "23051");
  EXPECT_EQ(byName["Erster"]["numberValue"], 23051);
  // The summary contains the assigned number, so numbers have to be given out before the summary
  // is built.
  EXPECT_EQ(byName["Erster"]["summary"], "23051 Max Erster Weg 1 10115 Berlin");
  EXPECT_EQ(byName["Mit"]["number"], "23050");
  EXPECT_EQ(byName["Zweiter"]["number"], "23052");
  EXPECT_EQ(byName["Teile"]["number"], "70001");
  // The counters end on the last number handed out, not on the next free one.
  EXPECT_EQ(storeDocument()["customerNumber"], 23052);
  EXPECT_EQ(storeDocument()["deliveryNumber"], 70001);
}

TEST_F(BackupTest, ACsvImportTheStoreRefusesUsesUpNoCustomerNumber) {
  server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                         {{"customerNumber", 100}, {"deliveryNumber", 70000}}, std::nullopt);
  const std::vector<std::string> headers{"Nr",    "Anrede",  "Titel",       "Vorname",  "Nachname",
                                         "Firma", "Straße",  "PLZ",         "Ort",      "Email",
                                         "Mobil", "Telefon", "Mitarbeiter", "Kategorie"};
  auto row = [](const std::string& last, const char* category) {
    return CsvDataRow{"",      "Herr",   "", "Max", last, "", "Weg 1",
                      "10115", "Berlin", "", "",    "",   "", category};
  };
  std::string overLong;  // one character more than a one-line text holds
  // Each of these letters takes two bytes in UTF-8, so the text has 256 characters but 512 bytes.
  for (int i = 0; i < 256; ++i) overLong += "ä";
  // The two imports differ in the second last name alone, so the failure of the first one comes
  // down to that value.
  auto rows = [&](const std::string& second) {
    return std::vector<CsvDataRow>{row("Erster", "Kunde"), row(second, "Kunde"),
                                   row("Teile", "Lieferant")};
  };
  // The refused row stands between two valid ones. None of the three may remain, and both counters
  // must keep their old values.
  EXPECT_NE(failure([&] {
              repository().uploadCsvFile("customers", customerCsvFields(), headers, rows(overLong),
                                         false);
            }),
            "");
  EXPECT_TRUE(documents(shopDb, ids::customers).empty());
  EXPECT_EQ(storeDocument()["customerNumber"], 100);
  EXPECT_EQ(storeDocument()["deliveryNumber"], 70000);

  // The second import shows that the refused one left no gap: the customers get 101 and 102 and
  // the supplier 70001, straight after the starting values.
  repository().uploadCsvFile("customers", customerCsvFields(), headers, rows("Zweiter"), false);
  std::map<std::string, Json> byName;
  for (const auto& d : documents(shopDb, ids::customers)) byName[d["lastName"]] = d;
  EXPECT_EQ(byName["Erster"]["number"], "101");
  EXPECT_EQ(byName["Zweiter"]["number"], "102");
  EXPECT_EQ(byName["Teile"]["number"], "70001");
}

TEST_F(BackupTest, CataloguePackagesAreReadFromTheTemplates) {
  // The packages live in a database of their own, outside the shop's. Its collections are created
  // with read access for signed-in users, as the repository reads them with the user's client.
  server->createDatabase(ids::templateDatabase, "templates", "");
  server->createCollection(ids::templateDatabase, ids::deviceCategories, "devices",
                           {"read(\"users\")"});
  server->createCollection(ids::templateDatabase, ids::faultCategories, "faults",
                           {"read(\"users\")"});
  for (int i = 0; i < 3; ++i)
    server->createDocument(ids::templateDatabase, ids::deviceCategories, "unique()",
                           {{"categoryName", "Paket " + std::to_string(i)},
                            {"deviceCount", 10 + i},
                            {"kvxId", "k" + std::to_string(i)}},
                           std::nullopt);
  auto repo = repository();
  auto devices = repo.getAllDeviceCategories();
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(devices[2].kvxId, "k2");
  // The fault collection exists but holds nothing, which must give an empty list and no error.
  EXPECT_TRUE(repo.getAllErrorCategories().empty());
}

}  // namespace
}  // namespace korvanto::test

namespace korvanto::test {
namespace {

TEST_F(BackupTest, ImportedNumbersRaiseTheCountersAndNeverLowerThem) {
  auto repo = repository();
  const std::vector<std::string> headers{"Nr",    "Anrede",  "Titel",       "Vorname",  "Nachname",
                                         "Firma", "Straße",  "PLZ",         "Ort",      "Email",
                                         "Mobil", "Telefon", "Mitarbeiter", "Kategorie"};
  auto row = [](const char* number, const char* category) {
    return CsvDataRow{number,  "Herr",   "", "Max", "Muster", "", "Weg 1",
                      "10115", "Berlin", "", "",    "",       "", category};
  };
  // The counter takes the highest number and not the last one read: 23050 is followed by 23007 and
  // still wins. The supplier's 70009 goes to the delivery counter.
  repo.uploadCsvFile("customers", customerCsvFields(), headers,
                     {row("23050", "Kunde"), row("23007", "Kunde"), row("70009", "Lieferant")},
                     false);
  Json store = storeDocument();
  EXPECT_EQ(store["customerNumber"], 23050);
  EXPECT_EQ(store["deliveryNumber"], 70009);
  EXPECT_EQ(store["jobNumber"], 100);  // no jobs imported

  // Lower numbers leave the counters where they are; a number with a leading zero is no
  // number in use (the number-range check skips it too).
  repo.uploadCsvFile("customers", customerCsvFields(), headers,
                     {row("5", "Kunde"), row("0099999", "Kunde"), row("70100", "lieferant")},
                     false);
  store = storeDocument();
  EXPECT_EQ(store["customerNumber"], 23050);
  EXPECT_EQ(store["deliveryNumber"], 70100);

  // Every imported record carries the numeric copy the number-range check reads, whatever
  // copy the file brought.
  repo.uploadKvx(false, Json{{"customers", Json::array({Json{{"number", "23060"},
                                                              {"numberValue", 5},
                                                              {"firstName", "Eva"},
                                                              {"lastName", "Muster"},
                                                              {"street", "Weg 2"},
                                                              {"plz", "10115"},
                                                              {"city", "Berlin"},
                                                              {"category", "Kunde"}}})}});
  EXPECT_EQ(storeDocument()["customerNumber"], 23060);
  std::map<std::string, Json> copies;
  // The number may be stored as text or as a JSON number, so both are turned into a text key. A
  // record without a numeric copy yields null, the result expected for 0099999.
  for (const auto& d : server->listDocuments(shopDb, ids::customers, {backend::Query::limit(100)}).documents)
    copies[d["number"].is_string() ? d["number"].get<std::string>() : d["number"].dump()] =
        d.value("numberValue", Json());
  EXPECT_EQ(copies["23050"], 23050);
  EXPECT_EQ(copies["70009"], 70009);
  EXPECT_EQ(copies["5"], 5);
  EXPECT_EQ(copies["23060"], 23060);
  EXPECT_TRUE(copies["0099999"].is_null());
}

}  // namespace
}  // namespace korvanto::test

namespace korvanto::test {
namespace {

// A shop holding every kind of record a backup carries, in the forms the program and
// older versions store: categories other than "Kunde", numbers with leading zeros or
// letters, umlauts, empty and missing optional values, whole and fractional amounts.
class RestoreTest : public BackupTest {
 protected:
  std::vector<std::string> teamRights() {
    const std::string team = "team:" + teamId;
    return {"read(\"" + team + "\")", "update(\"" + team + "\")", "delete(\"" + team + "\")"};
  }
  // Stored as the import writes: the shop's team may read, change and delete it.
  std::string stored(const char* collection, Json data, const std::string& id = "unique()") {
    // Keys starting with a dollar sign belong to the server, so they are dropped from the data and
    // the id is passed as an argument of its own.
    Json clean = Json::object();
    for (auto it = data.begin(); it != data.end(); ++it)
      if (it.key().empty() || it.key()[0] != '$') clean[it.key()] = it.value();
    return server->createDocument(shopDb, collection, id, clean, teamRights())
        .at("$id")
        .get<std::string>();
  }

  void seedEveryKind() {
    auto customer = [&](const char* number, const char* category, const char* last) {
      CustomerEntity c;
      c.number = number;
      c.firstName = "Jürgen";
      c.lastName = last;
      c.street = "Straße 1";
      c.plz = "01067";
      c.city = "Dresden";
      c.category = category;
      c.email = "";
      c.telephone = std::nullopt;
      // The id is derived from the number, for example k10001, so the job, the cost estimate and
      // the maintenance below can refer to customers by a known id.
      return stored(ids::customers, c.toJson(), std::string("k") + number);
    };
    customer("10001", "Company", "Muster GmbH");
    customer("10002", "Person", "Möller");
    customer("0815", "Kunde", "Null");
    customer("70001", "Lieferant", "Teile AG");
    customer("A-17", "kunde", "Buchstabe");

    Job j;
    j.number = "00123";
    j.customerId = "k10001";
    // Typographic quotes, plain quotes and a line break all have to survive JSON escaping in both
    // directions.
    j.notes = "„Display“ gesprungen; \"dringend\"\nzweite Zeile";
    j.manufacturer = "Acme";
    j.modell = "A5";
    j.imei = "0353000000000001";
    // One item has its values filled in and the other just a name, so the defaults of an
    // unfinished check are carried as well.
    ChecklistItem passed{0, 1, "Display", "Kratzer"};
    ChecklistItem untested;
    untested.name = "Akku";
    j.checklist = std::vector<ChecklistItem>{passed, untested};
    j.rabatt = 10;
    j.jobSum = 89.5;
    stored(ids::jobs, j.toEntity().toJson(), "job1");

    KvaEntity k;
    k.jobId = "job1";
    k.customerId = "k10001";
    k.jobNumber = "00123";
    k.kvaPrice = 120;
    k.kvaDescription = "Display tauschen";
    k.version = 2;
    // Late on a leap day. The invoice date further down lies one minute before the end of the year
    // in UTC, so a shift of a minute or a time zone would move it into 2025.
    k.date = DateTime::utc(2024, 2, 29, 23, 30);
    stored(ids::costEstimates, k.toJson(), "kva1");

    InvoiceEntity i;
    i.invoiceNumber = "2024-0001";
    i.date = DateTime::utc(2024, 12, 31, 23, 59);
    i.sumBrutto = 119;
    i.sumNetto = 100;
    stored(ids::invoices, i.toJson(), "inv1");
    // State, cancellation and payment all refer to inv1, so these links depend on the invoice
    // keeping its id through the restore.
    stored(ids::invoiceStates, invoiceClosedRecordJson("inv1"));
    stored(ids::invoiceCancellations, stornoRecordJson("inv1"));
    stored(ids::invoicePayments,
           InvoicePayment{DateTime::local(2024, 3, 5, 10), 19.5, "inv1", "Bar"}.toJson());

    PartEntity part;
    part.name = "Akku „XL“";
    part.partNumber = "0042";
    part.useSerial = true;
    stored(ids::parts, part.toJson(), "part1");
    IndividualPartEntity unit;
    unit.partInfoId = "part1";
    unit.supplier = "Teile AG";
    unit.deliveryNoteNumber = "LS-0001";
    stored(ids::individualParts, unit.toJson(), "unit1");

    MaintenanceEntity m;
    m.customerID = "k10002";
    m.deviceID = "dev1";
    m.imei = "0001";
    m.start = DateTime::utc(2024, 1, 1);
    stored(ids::maintenances, m.toJson(), "wart1");
    DeviceEntity d;
    d.group = "Smartphone";
    d.manufacturer = "Ächt";
    d.modell = "S1";
    stored(ids::devices, d.toJson(), "dev1");
    StatusEntity st;
    st.name = "In Reparatur";
    st.index = 2;
    stored(ids::statuses, st.toJson());
    StoragePlaceEntity sp;
    sp.name = "A1";
    stored(ids::storagePlaces, sp.toJson());
    ProcessEntity pr;
    pr.name = "Versand";
    stored(ids::processes, pr.toJson());
    ConditionEntity co;
    co.name = "Wasserschaden";
    stored(ids::conditions, co.toJson());
    ErrorEntity er;
    er.name = "Display";
    stored(ids::faults, er.toJson());
    LoanerEntity l;
    l.name = "Leihgerät 1";
    l.imei = "007";
    stored(ids::loaners, l.toJson());
  }

  std::map<std::string, std::vector<Json>> everyDocument() {
    // Keyed by the backup's own names, which lets a failed comparison say which kind of record
    // differs. Entries without a collection, the settings, are left out.
    std::map<std::string, std::vector<Json>> out;
    for (const auto& k : kvxCollections())
      if (k.collectionId) out[k.key] = documents(shopDb, k.collectionId);
    return out;
  }
  // Works on a copy of the store document and removes keys that change with each write, such as
  // the time of the last update, which would break a comparison.
  Json storeWithout(std::initializer_list<const char*> keys) {
    Json d = storeDocument();
    for (const char* key : keys) d.erase(key);
    return d;
  }
  // The statistic values of every year's document, without the document's own keys.
  std::vector<Json> statistics() {
    std::vector<Json> out;
    for (Json d : documents(shopDb, ids::statistics)) {
      // erase returns the iterator after the removed key, so both branches move on by one and the
      // loop never uses an invalid iterator. Each document is a copy, so the removal stays local.
      for (auto it = d.begin(); it != d.end();)
        it = !it.key().empty() && it.key()[0] == '$' ? d.erase(it) : std::next(it);
      out.push_back(d);
    }
    return out;
  }
  void recalculateAll() {
    AppwriteStatisticsRepository stats(user);
    // Casts the numbers from 0 up to the count to the enum, so the categories have to be numbered
    // without gaps, starting at 0.
    for (int c = 0; c < kStatisticsCategoryCount; ++c)
      stats.recalculateStatistics(static_cast<StatisticsCategory>(c));
  }
};

TEST_F(RestoreTest, ARestoreGivesBackEveryStoredValueAndTheCountsFollowTheRecords) {
  server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                         {{"customerNumber", 10002},
                          {"deliveryNumber", 70001},
                          // a line written in another key order and spacing
                          {"checklist", Json::array({R"({"name": "Display", "notes": "", )"
                                                     R"("startValue": 0, "endValue": 2})"})},
                          {"invoiceText", "Zahlbar ohne Abzug – „sofort“"}},
                         std::nullopt);
  seedEveryKind();
  // The records were put straight on the server, so the counts and yearly values are worked out
  // here, before the snapshots that the restore is measured against.
  recalculateAll();
  const auto before = everyDocument();
  // An empty collection would make the comparison below pass without testing anything. A new entry
  // in kvxCollections() therefore fails here until seedEveryKind covers it.
  for (const auto& [key, list] : before) ASSERT_FALSE(list.empty()) << key;
  const Json storeBefore = storeWithout({"$updatedAt"});
  const auto statisticsBefore = statistics();
  // Of the five records, Company, Person, Kunde and kunde count as customers. Lieferant alone
  // counts as a supplier.
  EXPECT_EQ(storeBefore["customerCount"], 4);
  EXPECT_EQ(storeBefore["supplierCount"], 1);

  std::string text;
  repository().writeKvxFile(all(), store(), [&](const std::string& piece) { text += piece; }, {});
  const Json payload = Json::parse(text);

  // The shop changes after the backup: a customer goes, one comes, records and
  // settings change.
  AppwriteCustomerRepository customers(user);
  // These changes go through the customer repository, so counts and counters move too: 4 - 1 + 2
  // gives 5 customers, and the new ones get 10003 and 10004.
  customers.deleteCustomer(customers.getCustomerById("k10002"));
  for (const char* name : {"Neu", "Neuer"}) {
    Customer added = Customer::empty();
    added.firstName = name;
    added.lastName = "Kunde";
    added.category = "Kunde";
    customers.createCustomer(added);
  }
  server->updateDocument(shopDb, ids::jobs, "job1", {{"notes", "geändert"}}, std::nullopt);
  server->deleteDocument(shopDb, ids::loaners, before.at("loaners")[0]["$id"]);
  server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                         {{"storeName", "Anderer Name"}, {"checklist", Json::array()}},
                         std::nullopt);
  ASSERT_EQ(storeDocument()["customerCount"], 5);
  // Makes sure the statistics really moved. Otherwise their equality after the restore would prove
  // nothing.
  ASSERT_NE(statistics(), statisticsBefore);

  repository().restoreBackup(payload);

  const auto after = everyDocument();
  for (const auto& [key, list] : before) {
    ASSERT_EQ(after.at(key).size(), list.size()) << key;
    for (std::size_t i = 0; i < list.size(); ++i) {
      // A missing key gives the marker text instead of an exception, so the message names the
      // record and the key. The loop covers the keys of the old document, and the size check after
      // it catches any the restore added.
      for (auto it = list[i].begin(); it != list[i].end(); ++it)
        EXPECT_EQ(after.at(key)[i].value(it.key(), Json("(fehlt)")), it.value())
            << key << " " << list[i]["$id"] << " " << it.key();
      EXPECT_EQ(after.at(key)[i].size(), list[i].size()) << key;
    }
  }
  Json storeAfter = storeWithout({"$updatedAt"});
  // A number handed out since stays taken: the counter never goes back.
  EXPECT_EQ(storeAfter["customerNumber"], 10004);
  // The counter has been checked and is meant to differ, so it is put back to the old value and
  // the loop can compare the remaining keys without an exception for it.
  storeAfter["customerNumber"] = storeBefore["customerNumber"];
  // Covers the renamed store, the emptied checklist and the invoice text. The checklist line must
  // return as the same text, with its unusual key order and spacing.
  for (auto it = storeBefore.begin(); it != storeBefore.end(); ++it)
    EXPECT_EQ(storeAfter.value(it.key(), Json("(fehlt)")), it.value()) << "store " << it.key();
  // the counts are those of the restored records, the yearly series as well
  EXPECT_EQ(storeAfter["customerCount"], 4);
  EXPECT_EQ(storeAfter["supplierCount"], 1);
  EXPECT_EQ(statistics(), statisticsBefore);
}

}  // namespace
}  // namespace korvanto::test
