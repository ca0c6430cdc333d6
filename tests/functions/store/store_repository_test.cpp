#include "functions/store/store_fixture.h"
#include "functions/shop_provisioning.h"
#include "packages/customer_repository/entities/customer_entity.h"
#include "packages/invoice_repository/entities/invoice_entity.h"
#include "packages/job_repository/entities/job_entity.h"
#include "packages/store_repository/appwrite_store_repository.h"

namespace korvanto::test {
namespace {

class StoreRepo : public StoreShopTest {
 protected:
  std::shared_ptr<FaultyClient> client;
  std::unique_ptr<AppwriteStoreRepository> repo;
  void SetUp() override {
    StoreShopTest::SetUp();
    client = faulty(user);
    repo = std::make_unique<AppwriteStoreRepository>(client);
  }
  Store current() { return *repo->getCurrentStore(); }
  void addNumber(const char* collection, const std::string& number,
                 const std::string& category = "") {
    Json data{{"number", number}};
    if (!category.empty()) data["category"] = category;
    server->createDocument(shopDb, collection, "unique()", data, std::nullopt);
  }
};

TEST_F(StoreRepo, CurrentStoreSetsContextAndCachesTheLogo) {
  std::string logo = upload(ids::logos, "PNG-1");
  server->updateDocument(ids::globalDatabase, ids::stores, storeId, Json{{"logo", logo}},
                         std::nullopt);
  StoreContext::clear();
  auto store = repo->getCurrentStore();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->storeName, "Werkstatt");
  EXPECT_EQ(StoreContext::databaseId(), shopDb);
  EXPECT_EQ(StoreContext::storeId(), storeId);
  EXPECT_EQ(cache().get<std::string>("logoBytes"), "PNG-1");
  EXPECT_EQ(client->downloads, 1);
  repo->getCurrentStore();  // same logo id: no second download
  EXPECT_EQ(client->downloads, 1);

  // no team, no shop: none instead of an error
  auto loner = withoutTeam();
  EXPECT_FALSE(AppwriteStoreRepository(loner).getCurrentStore());
}

TEST_F(StoreRepo, LetterPaperIsDownloadedOncePerId) {
  std::string a = upload(ids::letterPapers, "%PDF-a"), b = upload(ids::letterPapers, "%PDF-b");
  EXPECT_FALSE(repo->getLetterPaper(std::nullopt));
  EXPECT_FALSE(repo->getLetterPaper(""));
  EXPECT_EQ(repo->getLetterPaper(a), "%PDF-a");
  EXPECT_EQ(repo->getLetterPaper(a), "%PDF-a");
  EXPECT_EQ(client->downloads, 1);
  EXPECT_EQ(repo->getLetterPaper(b), "%PDF-b");
  EXPECT_EQ(cache().get<std::string>("letterId"), b);
  EXPECT_THROW(repo->getLetterPaper("fehlt"), backend::BackendException);
}

TEST_F(StoreRepo, NumbersAreComparedByValue) {
  server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                         Json{{"jobNumber", nullptr}, {"customerNumber", nullptr}}, std::nullopt);
  auto next = repo->getNumbers();
  EXPECT_EQ(next["customerNumber"], 23002);  // missing counter: default plus one
  EXPECT_EQ(next["jobNumber"], 120002);
  EXPECT_EQ(next["vendorNumber"], 70000);
  EXPECT_EQ(next["invoiceNumber"], 1200001);

  addNumber(ids::customers, "23010", "Privat");
  addNumber(ids::customers, "kein", "Privat");
  addNumber(ids::customers, "70005", "Lieferant");
  addNumber(ids::jobs, "99999");
  addNumber(ids::jobs, "100000");  // in text order below 99999
  try {
    repo->updateNumbers(23010, 70006, 100000, 1, false);
    FAIL() << "kein Fehler";
  } catch (const NumbersError& e) {
    EXPECT_STREQ(e.what(), "Mehrere Nummern sind zu klein");
    EXPECT_EQ(e.errors(), (std::vector<NumberError>{{"Kundennummer", 23011, 23010},
                                                    {"Auftragsnummer", 100001, 100000}}));
  }
  EXPECT_EQ(storeDocument()["jobNumber"], nullptr);  // nothing written

  repo->updateNumbers(23011, 70006, 100001, 1200001, false);
  Json d = storeDocument();
  EXPECT_EQ(d["customerNumber"], 23010);
  EXPECT_EQ(d["deliveryNumber"], 70005);
  EXPECT_EQ(d["jobNumber"], 100000);
  EXPECT_EQ(d["invoiceNumber"], 1200000);

  repo->updateNumbers(5, 5, 5, 5, true);
  EXPECT_EQ(storeDocument()["jobNumber"], 4);
}

// The numbers in use are read by index ranges of one length at a time; lengths, pages of
// shorter numbers that sort in between and the range's counter all have to be right.
TEST_F(StoreRepo, NumbersInUseAreFoundByRangeReads) {
  struct Case {
    const char* what;
    std::vector<std::string> jobs;
    long long counter;
    long long wanted;
    long long expected;  // 0: accepted
  };
  auto run = [](long long from, long long to) {
    std::vector<std::string> out;
    for (long long n = from; n <= to; ++n) out.push_back(std::to_string(n));
    return out;
  };
  auto with = [](std::vector<std::string> a, std::vector<std::string> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"far too small", run(120001, 120030), 120030, 5, 120031},
      {"next free", run(120001, 120030), 120030, 120031, 0},
      {"equal to the highest", run(120001, 120030), 120030, 120030, 120031},
      {"shorter numbers sorted above, over pages", with(run(10001, 10600), {"100000"}), 0,
       100000, 100001},
      {"shorter numbers only", run(10001, 10600), 0, 100000, 0},
      {"a longer number named by the counter", {"120010", "1000000"}, 1000000, 200000, 1000001},
      {"no numbers", {}, 0, 1, 0},
  };
  auto jobsCollection = [&] {
    return server->listDocuments(shopDb, ids::jobs, {backend::Query::limit(5000)}).documents;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& d : jobsCollection()) server->deleteDocument(shopDb, ids::jobs, d["$id"]);
    for (const auto& n : c.jobs) addNumber(ids::jobs, n);
    server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                           Json{{"jobNumber", c.counter}}, std::nullopt);
    try {
      repo->updateNumbers(23001, 70000, c.wanted, 1200001, false);
      EXPECT_EQ(c.expected, 0);
      EXPECT_EQ(storeDocument()["jobNumber"], c.wanted - 1);
    } catch (const NumbersError& e) {
      EXPECT_EQ(e.errors(),
                (std::vector<NumberError>{{"Auftragsnummer", c.expected, c.wanted}}));
    }
  }
}

// Numbers stored as text: a number longer than the text tops and the counter hides among
// shorter ones in text order ("100000" between "10000" and "19999"). The numeric copy the
// records write on every save finds it; shops of older versions get it on opening.
TEST_F(StoreRepo, NumbersLongerThanEveryHintAreFoundByTheirNumericCopy) {
  enum Kind { customer, vendor, job, invoice };
  struct Case {
    const char* what;
    Kind kind;
    std::vector<std::string> saved;  // written by the records as the program saves them
    std::vector<std::string> older;  // written before records carried the copy
    long long counter;
    long long wanted;
    long long expected;  // 0: accepted
  };
  const Case cases[] = {
      {"imported customer above the shop's own range", customer, {"10001", "19999", "100000"},
       {}, 19999, 20000, 100001},
      {"wanted above the longer number", customer, {"19999", "100000"}, {}, 19999, 100001, 0},
      {"vendor longer than its range", vendor, {"70001", "700000"}, {}, 70001, 70002, 700001},
      {"job longer than its range", job, {"120001", "1000000"}, {}, 120001, 120002, 1000001},
      {"invoice longer than its range", invoice, {"1200001", "10000000"}, {}, 1200001, 1200002,
       10000001},
      {"equal lengths, equal to the highest", job, {"120001", "120030"}, {}, 120030, 120030,
       120031},
      {"equal lengths, next free", job, {"120001", "120030"}, {}, 120030, 120031, 0},
      {"letters are no number in use", invoice, {"R10000000", "1200005", "01300000"}, {},
       1200005, 1200006, 0},
      {"older document filled on opening", customer, {"10001", "19999"}, {"100000"}, 19999,
       20000, 100001},
      {"older document with letters left as it is", customer, {"19999"}, {"K100000"}, 19999,
       20000, 0},
  };
  struct Range {
    const char* collection;
    const char* category;
    const char* counterKey;
    const char* label;
  };
  const Range ranges[] = {{ids::customers, "Privat", "customerNumber", "Kundennummer"},
                          {ids::customers, "Lieferant", "deliveryNumber", "Lieferantennummer"},
                          {ids::jobs, "", "jobNumber", "Auftragsnummer"},
                          {ids::invoices, "", "invoiceNumber", "Rechnungsnummer"}};
  auto saved = [](Kind kind, const std::string& number) {
    if (kind == job) {
      JobEntity e;
      e.number = number;
      return e.toJson();
    }
    if (kind == invoice) {
      InvoiceEntity e;
      e.invoiceNumber = number;
      return e.toJson();
    }
    CustomerEntity e;
    e.number = number;
    e.category = kind == vendor ? "Lieferant" : "Privat";
    return e.toJson();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Range& r = ranges[c.kind];
    for (const char* collection : {ids::customers, ids::jobs, ids::invoices})
      for (const auto& d :
           server->listDocuments(shopDb, collection, {backend::Query::limit(100)}).documents)
        server->deleteDocument(shopDb, collection, d["$id"]);
    for (const auto& n : c.saved)
      server->createDocument(shopDb, r.collection, "unique()", saved(c.kind, n), std::nullopt);
    for (const auto& n : c.older) {
      Json data{{"number", n}};
      if (*r.category) data["category"] = r.category;
      server->createDocument(shopDb, r.collection, "unique()", data, std::nullopt);
    }
    if (!c.older.empty()) {
      provisioning::describeCollections(*server);
      provisioning::fillAllNumberValues(*server);
    }
    server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                           Json{{"customerNumber", 23000},
                                {"deliveryNumber", 69999},
                                {"jobNumber", 120000},
                                {"invoiceNumber", 1200000},
                                {r.counterKey, c.counter}},
                           std::nullopt);
    long long wanted[] = {23001, 70000, 120001, 1200001};
    wanted[c.kind] = c.wanted;
    try {
      repo->updateNumbers(wanted[0], wanted[1], wanted[2], wanted[3], false);
      EXPECT_EQ(c.expected, 0);
      EXPECT_EQ(storeDocument()[r.counterKey], c.wanted - 1);
    } catch (const NumbersError& e) {
      EXPECT_EQ(e.errors(), (std::vector<NumberError>{{r.label, c.expected, c.wanted}}));
    }
  }
}

TEST_F(StoreRepo, NumberCheckServesOnlyTheShopsTeam) {
  auto loner = withoutTeam();
  Json body{{"storeID", storeId},   {"customerNumber", 1}, {"vendorNumber", 1},
            {"jobNumber", 1},       {"invoiceNumber", 1}};
  try {
    frame::callFunction(backend::Functions(loner), ids::numberRangesFunction, body);
    FAIL() << "kein Fehler";
  } catch (const FunctionError& e) {
    EXPECT_STREQ(e.what(), "Kein Zugriff auf die Daten dieses Shops.");
  }
  body["jobNumber"] = "viele";
  EXPECT_THROW(frame::callFunction(backend::Functions(user), ids::numberRangesFunction, body),
               FunctionError);
}

// A number taken while the page was open may not have its record yet: the counter that
// moved since loading is in use, and only force lowers below it.
TEST_F(StoreRepo, NumbersRefuseLoweringACounterTakenMeanwhile) {
  server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                         Json{{"jobNumber", 120010}, {"customerNumber", 23001},
                              {"deliveryNumber", 70000}, {"invoiceNumber", 1200001}},
                         std::nullopt);
  const auto loaded = repo->getNumbers();
  server->incrementDocumentAttribute(ids::globalDatabase, ids::stores, storeId, "jobNumber", 1,
                                     std::nullopt);  // another program numbers a job
  try {
    repo->updateNumbers(23002, 70001, 120005, 1200002, false, loaded);
    FAIL() << "kein Fehler";
  } catch (const NumbersError& e) {
    EXPECT_EQ(e.errors(), (std::vector<NumberError>{{"Auftragsnummer", 120012, 120005}}));
  }
  EXPECT_EQ(storeDocument()["jobNumber"], 120011);
  repo->updateNumbers(23002, 70001, 120012, 1200002, false, loaded);
  EXPECT_EQ(storeDocument()["jobNumber"], 120011);
  repo->updateNumbers(23002, 70001, 120005, 1200002, true, loaded);
  EXPECT_EQ(storeDocument()["jobNumber"], 120004);
}

TEST_F(StoreRepo, ReplacingLetterPaperAndLogo) {
  std::string oldLetter = upload(ids::letterPapers, "%PDF-alt"),
              oldLogo = upload(ids::logos, "PNG-alt");
  server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                         Json{{"logo", oldLogo}, {"pdfLetter", oldLetter}}, std::nullopt);
  Store store = current();

  // a failed upload keeps the shop on its old, still existing files
  client->failUploads = true;
  EXPECT_THROW(repo->updateLetterAndLogo(store, "%PDF-neu", "PNG-neu", false, false),
               backend::BackendException);
  EXPECT_EQ(storeDocument()["pdfLetter"], oldLetter);
  EXPECT_TRUE(fileExists(ids::letterPapers, oldLetter));
  EXPECT_TRUE(fileExists(ids::logos, oldLogo));

  client->failUploads = false;
  repo->updateLetterAndLogo(store, "%PDF-neu", std::nullopt, false, false);
  Json d = storeDocument();
  EXPECT_NE(d["pdfLetter"], oldLetter);
  EXPECT_EQ(server->getFileDownload(ids::letterPapers, d["pdfLetter"]), "%PDF-neu");
  EXPECT_EQ(d["logo"], oldLogo);
  EXPECT_FALSE(fileExists(ids::letterPapers, oldLetter));
  EXPECT_TRUE(fileExists(ids::logos, oldLogo));

  // removing a logo that is already gone still clears it
  server->deleteFile(ids::logos, oldLogo);
  repo->updateLetterAndLogo(current(), std::nullopt, std::nullopt, true, false);
  EXPECT_EQ(storeDocument()["logo"], "");
}

TEST_F(StoreRepo, UpdatersWriteTheirKeys) {
  Store store = current().copyWith({.bccEmail = "", .kvaCost = 10.5, .storeName = "Neu"});
  repo->updateStoreData(store);
  repo->updateEmailTemplates(store);
  repo->updateKvaInfo(store);
  repo->updateSMTPData(std::nullopt);
  Json d = storeDocument();
  EXPECT_EQ(d["storeName"], "Neu");
  EXPECT_EQ(d["bccEmail"], nullptr);
  EXPECT_EQ(d["kvaCost"], 10.5);
  EXPECT_EQ(d["customSMTP"], nullptr);
  repo->updateSMTPData(CustomSMTP{"u", "p", "h", 587, false});
  EXPECT_EQ(current().customSMTP, (CustomSMTP{"u", "p", "h", 587, false}));
  repo->checkoutVersion("2.0.10");
  EXPECT_EQ(storeDocument()["lastActiveVersion"], "2.0.10");
}

TEST_F(StoreRepo, StoragePlacesInUseBlockSwitchingOff) {
  EXPECT_FALSE(repo->allowDisableStoragePlaces());
  server->createDocument(shopDb, ids::storagePlaces, "unique()",
                         Json{{"name", "A1"}, {"jobID", ""}, {"connectedJob", ""}}, std::nullopt);
  EXPECT_FALSE(repo->allowDisableStoragePlaces());
  server->createDocument(shopDb, ids::storagePlaces, "unique()",
                         Json{{"name", "B2"}, {"jobID", "j1"}, {"connectedJob", "{}"}},
                         std::nullopt);
  EXPECT_EQ(repo->allowDisableStoragePlaces(), "B2");
}

TEST_F(StoreRepo, StoreByIdWithoutSessionHidesSecrets) {
  std::string logo = upload(ids::logos, "PNG-1");
  server->updateDocument(ids::globalDatabase, ids::stores, storeId, Json{{"logo", logo}},
                         std::nullopt);

  StoreContext::clear();
  Store open = AppwriteStoreRepository(guest()).getStoreById(storeId);
  EXPECT_EQ(open.storeName, "Werkstatt");
  EXPECT_EQ(open.city, "Berlin");
  EXPECT_FALSE(open.customSMTP);
  EXPECT_EQ(open.addCustomerPin, "");
  EXPECT_EQ(open.teamID, "");
  EXPECT_FALSE(open.lexOrganizationId);
  EXPECT_FALSE(open.bccEmail);
  EXPECT_EQ(StoreContext::storeId(), storeId);
  EXPECT_EQ(cache().get<std::string>("logoBytes"), "PNG-1");
  // the raw reply carries no counters either
  Json reply = frame::callFunction(backend::Functions(guest()), ids::publicStoreFunction,
                                   Json{{"storeID", storeId}});
  EXPECT_FALSE(reply["store"].contains("jobNumber"));
  EXPECT_FALSE(reply["store"].contains("$permissions"));

  Store full = repo->getStoreById(storeId);
  EXPECT_EQ(full.addCustomerPin, "4711");
  EXPECT_EQ(full.customSMTP->password, "geheim");
  EXPECT_EQ(full.teamID, teamId);

  EXPECT_THROW(AppwriteStoreRepository(guest()).getStoreById("fehlt"), FunctionError);
  EXPECT_THROW(repo->getStoreById("fehlt"), FunctionError);
}

TEST_F(StoreRepo, ProfilePicturesAndWorkers) {
  std::string pic = upload(ids::profilePictures, "JPG-1");
  std::string me = user->caller().userId;
  Store store = current().copyWith({});
  store.userProfilePics = {me + ";;;" + pic, "x;;;fehlt"};
  repo->loadProfilePics(store);  // a missing file is skipped
  EXPECT_EQ(cache().get<ProfilePictures>("profilePictures"), (ProfilePictures{{me, "JPG-1"}}));
  store.userProfilePics = {"ohne Trenner"};
  repo->loadProfilePics(store);  // a broken entry leaves the cache alone
  EXPECT_EQ(cache().get<ProfilePictures>("profilePictures")->size(), 1u);

  auto workers = repo->listWorkers("fremdes-team");  // the function works on the caller's team
  ASSERT_EQ(workers.size(), 1u);
  EXPECT_EQ(workers[0].id, me);
  EXPECT_EQ(workers[0].email, "inhaber@example.de");
  EXPECT_EQ(workers[0].storeID, storeId);
  EXPECT_TRUE(workers[0].admin);
}

TEST_F(StoreRepo, StreamOfTheStoreDocument) {
  std::mutex m;
  std::vector<std::optional<Store>> seen;
  auto sub = repo->store([&](std::optional<Store> s) {
    std::lock_guard lock(m);
    seen.push_back(std::move(s));
  });
  server->updateDocument(ids::globalDatabase, ids::stores, storeId, Json{{"storeName", "Eins"}},
                         std::nullopt);
  server->updateDocument(ids::globalDatabase, ids::stores, storeId, Json{{"street", nullptr}},
                         std::nullopt);
  server->updateDocument(ids::globalDatabase, ids::stores, storeId, Json{{"street", "Zwei"}},
                         std::nullopt);
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(m);
    return seen.size() == 3;
  }));
  sub.cancel();
  std::lock_guard lock(m);
  EXPECT_EQ(seen[0]->storeName, "Eins");
  EXPECT_FALSE(seen[1]);
  EXPECT_EQ(seen[2]->street, "Zwei");
}

TEST(WorkersOfReply, ObjectValuesOrArrayElements) {
  Json doc{{"firstName", "A"},
           {"lastName", "B"},
           {"email", "a@b.de"},
           {"storeID", "s"},
           {"admin", false},
           {"$id", "w1"},
           {"$updatedAt", "2024-03-05T13:07:09.123+00:00"}};
  std::string text = doc.dump();
  EXPECT_EQ(workersOfReply(Json{{"workers", {{"x", text}}}}).at(0).id, "w1");
  EXPECT_EQ(workersOfReply(Json{{"workers", Json::array({text, text})}}).size(), 2u);
  EXPECT_THROW(workersOfReply(Json{{"workers", Json::array({"{}"})}}), TypeError);
}

}  // namespace
}  // namespace korvanto::test
