#include <gtest/gtest.h>

#include <set>

#include "core/clock.h"

#include "functions/catalogue/recording_client.h"
#include "functions/file_handling/file_handling_fixture.h"
#include "packages/customer_repository/models/customer.h"
#include "packages/invoice_repository/models/invoice_payment.h"
#include "packages/store_repository/entities/store_entity.h"

namespace korvanto::test {
namespace {

class BackupTest : public FileHandlingTest {
 protected:
  BackupSelection all(bool tick = true) {
    BackupSelection s;
    std::string last;
    for (const auto& k : kvxCollections())
      if (k.category != last) s.emplace_back(last = k.category, tick);
    return s;
  }
  Store store() { return Store::fromEntity(StoreEntity::fromJson(storeDocument())); }

  // A few documents of several kinds, each as the program writes it.
  void seedShop() {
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
    StoreContext::set(shopDb, storeId);
    seed(shopDb, ids::invoiceCancellations, stornoRecordJson("i1"));
    seed(shopDb, ids::invoiceStates, invoiceClosedRecordJson("i2"));
    seed(shopDb, ids::invoicePayments,
         InvoicePayment{DateTime::local(2024, 3, 5, 10), 19.5, "i2", "Bar"}.toJson());
  }
};

TEST_F(BackupTest, ThePayloadHoldsTheTickedCategoriesAndNoMailPassword) {
  seedShop();
  server->updateDocument(
      ids::globalDatabase, ids::stores, storeId,
      {{"customSMTP",
        R"({"userName":"mail","password":"geheim","host":"smtp.example.de","port":465})"}},
      std::nullopt);
  auto repo = repository();

  auto selection = all(false);
  for (auto& [category, tick] : selection) tick = category == "Rechnungen";
  Json payload = repo.generateKvxFile(selection, store());
  std::vector<std::string> keys;
  for (const auto& [key, value] : payload.items()) keys.push_back(key);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"invoices", "invoiceOpen", "invoicePayments", "storno"}));
  EXPECT_EQ(payload["storno"].size(), 1u);
  EXPECT_EQ(payload["storno"][0]["invoiceID"], "i1");

  payload = repo.generateKvxFile(all(), store());
  EXPECT_EQ(payload.size(), kvxCollections().size());
  ASSERT_EQ(payload["settings"].size(), 1u);
  EXPECT_EQ(payload["settings"][0].size(), 33u);
  EXPECT_EQ(payload["settings"][0]["customSMTP"],
            Json::parse(R"({"userName":"mail","host":"smtp.example.de","port":465,"ssl":false})"));
  EXPECT_EQ(payload["customers"].size(), 2u);
  EXPECT_TRUE(payload["customers"][0].contains("$createdAt"));

  selection = all();
  selection.pop_back();  // "Leihgeräte"
  EXPECT_EQ(failure([&] { repo.generateKvxFile(selection, store()); }),
            "Die Auswahl enthält die Kategorie „Leihgeräte“ nicht");
}

TEST_F(BackupTest, FullReadsEndAtAShortPage) {
  for (int i = 0; i < 100; ++i)
    seed(shopDb, ids::conditions, {{"index", i}, {"name", "Z" + std::to_string(i)}});
  auto recording = std::make_shared<RecordingClient>(user);
  const auto all = repository(recording).downloadAllDocumentsFromCollection(ids::conditions);
  ASSERT_EQ(all.size(), 100u);
  auto calls = recording->lists(ids::conditions);
  ASSERT_EQ(calls.size(), 2u);
  // the next page goes on after the last document read
  EXPECT_EQ(calls[1].queries,
            (std::vector<std::string>{backend::Query::limit(100),
                                      backend::Query::cursorAfter(all.back().value("$id", ""))}));
}

TEST_F(BackupTest, AStreamedBackupMissesNoDocumentWhenOthersAreDeletedMeanwhile) {
  std::vector<std::string> made;
  for (int i = 0; i < 620; ++i)
    made.push_back(seed(shopDb, ids::conditions, {{"index", i}, {"name", "Z" + std::to_string(i)}}));
  BackupSelection only = all(false);
  for (auto& [category, on] : only) on = category == "Zustände";
  std::string text;
  bool deleted = false;
  repository().writeKvxFile(
      only, store(), [&](const std::string& piece) { text += piece; },
      [&](const KvxProgress& p) {
        // After the first page, another window deletes ten documents already written:
        // a read by offset would then skip ten of the next page.
        if (!deleted && p.done > 0) {
          for (int i = 0; i < 10; ++i)
            server->deleteDocument(shopDb, ids::conditions, made[static_cast<std::size_t>(i)]);
          deleted = true;
        }
        return true;
      });
  const Json written = Json::parse(text);
  std::set<std::string> seen;
  for (const auto& d : written["conditions"]) EXPECT_TRUE(seen.insert(d["$id"]).second);
  EXPECT_EQ(seen.size(), made.size());
}

TEST_F(BackupTest, ABackupRestoredIntoAnotherShopGivesEqualDocuments) {
  seedShop();
  Json payload = repository().generateKvxFile(all(), store());

  seed(dbB, ids::conditions, {{"index", 9}, {"name", "Wird ersetzt"}});
  StoreContext::set(dbB, storeB);
  repository(userB).uploadKvx(true, payload);

  for (const auto& k : kvxCollections()) {
    if (!k.collectionId) continue;
    auto a = documents(shopDb, k.collectionId), b = documents(dbB, k.collectionId);
    ASSERT_EQ(a.size(), b.size()) << k.key;
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(comparable(a[i]), comparable(b[i])) << k.key;
      if (a[i].contains("storeID")) {
        EXPECT_EQ(b[i]["storeID"], storeB) << k.key;
      }
    }
  }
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
  std::vector<std::string> fileNames, bodies, asyncExecutions;
  Json createFile(const std::string& bucket, const std::string& id, const std::string& name,
                  const std::string& bytes,
                  const std::optional<std::vector<std::string>>& permissions) override {
    fileNames.push_back(bucket + "/" + name);
    return RecordingClient::createFile(bucket, id, name, bytes, permissions);
  }
  Json createExecution(const std::string& functionId, const std::string& body,
                       bool async) override {
    bodies.push_back(functionId + (async ? " async " : " ") + body);
    Json execution = RecordingClient::createExecution(functionId, body, async);
    if (async) asyncExecutions.push_back(execution.at("$id"));
    return execution;
  }
};

TEST_F(BackupTest, UploadsTheFileAndPollsSoonThenLessOften) {
  ManualClock clock(DateTime::local(2024, 3, 5, 14, 7, 9, 123).microsecondsSinceEpoch());
  auto recorder = std::make_shared<UploadRecorder>(user);
  std::vector<std::chrono::milliseconds> waits;
  AppwriteFileHandlingRepository repo(recorder, [&](std::chrono::milliseconds w) {
    waits.push_back(w);
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  });
  repo.uploadKvx(true, Json{{"conditions", Json::array()}});

  ASSERT_EQ(recorder->fileNames.size(), 1u);
  EXPECT_EQ(recorder->fileNames[0], std::string(ids::transferFiles) + "/upload_" + storeId +
                                        "_2024-03-05T14:07:09.123.kvx");
  ASSERT_EQ(recorder->bodies.size(), 2u);
  const std::string prefix = std::string(ids::importFunction) + " async ";
  ASSERT_EQ(recorder->bodies[0].rfind(prefix, 0), 0u);
  const Json body = Json::parse(recorder->bodies[0].substr(prefix.size()));
  std::vector<std::string> keys;
  for (const auto& [key, value] : body.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"targetDatabase", "storeID", "kvxID", "useTemplate",
                                            "overwrite", "deleteFile"}));
  EXPECT_EQ(body["targetDatabase"], shopDb);
  EXPECT_EQ(body["useTemplate"], false);
  EXPECT_EQ(body["deleteFile"], true);
  EXPECT_FALSE(fileExists(body["kvxID"]));
  const Json check{{"checkForErrors", true}, {"executionId", recorder->asyncExecutions[0]}};
  EXPECT_EQ(recorder->bodies[1], std::string(ids::importFunction) + " " + check.dump());
  ASSERT_FALSE(waits.empty());
  // 50 ms first, then doubling up to five seconds.
  std::chrono::milliseconds expected(50);
  for (auto w : waits) {
    EXPECT_EQ(w, expected);
    expected = std::min<std::chrono::milliseconds>(expected * 2, std::chrono::seconds(5));
  }

  // a template is named, not uploaded
  recorder->fileNames.clear();
  recorder->bodies.clear();
  EXPECT_NE(failure([&] { repo.uploadKvx(false, std::nullopt, "vorlage1"); }), "");
  EXPECT_TRUE(recorder->fileNames.empty());
  const Json templateBody = Json::parse(recorder->bodies[0].substr(prefix.size()));
  EXPECT_EQ(templateBody["kvxID"], "vorlage1");
  EXPECT_EQ(templateBody["useTemplate"], true);
}

TEST_F(BackupTest, CsvRowsBecomeDocumentsOfTheShop) {
  auto repo = repository();
  const std::vector<std::string> headers{"Nr",    "Anrede", "Titel", "Vorname", "Nachname",
                                         "Firma", "Straße", "PLZ",   "Ort"};
  std::vector<CsvDataRow> rows{
      {"10001", "Herr", "", "Max", "Muster", "", "Weg 1", "10115", "Berlin"},
      {"10002", "Frau", "Dr.", "Erika", "Muster", "Acme", "Weg 2", "10115", "Berlin"}};
  repo.uploadCsvFile("customers", customerCsvFields(), headers, rows, false);

  auto customers = documents(shopDb, ids::customers);
  ASSERT_EQ(customers.size(), 2u);
  EXPECT_EQ(customers[1]["summary"], "10002 Erika Muster Acme Weg 2 10115 Berlin");
  EXPECT_EQ(customers[1]["storeID"], storeId);
  EXPECT_EQ(storeDocument()["customerCount"], 2);

  // a cell that does not convert stops the import before anything is sent
  const int pollsBefore = polls;
  EXPECT_EQ(failure([&] {
              repo.uploadCsvFile("errors", errorCsvFields(), {"Index", "Name"},
                                 {{"1", "Display"}, {"eins", "Akku"}}, true);
            }),
            "„eins“ ist keine ganze Zahl (Zeile: 3, Spalte Index)");
  EXPECT_EQ(polls.load(), pollsBefore);
}

TEST_F(BackupTest, CataloguePackagesAreReadFromTheTemplates) {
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
