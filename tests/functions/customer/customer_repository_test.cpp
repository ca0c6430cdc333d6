/*
 * Checks the customer repository of a shop that numbers its customers itself, by comparing what it
 * returns with the documents on the test server. Creating a customer touches several places,
 * namely the store's number counter and count, the customer document, the year's statistics and a
 * cache entry, and the tests watch that these move together or stay put when a step fails. A
 * recording client between repository and server shows how many list requests an operation makes
 * and with which queries. Tests that count requests clear the recording first, so that setup
 * traffic does not add to the result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>

#include "core/cache.h"
#include "core/clock.h"
#include "functions/catalogue/recording_client.h"
#include "functions/customer/customer_fixture.h"
#include "functions/job/job_fixture.h"
#include "packages/customer_repository/appwrite_customer_repository.h"

namespace korvanto::test {
namespace {

namespace Query = backend::Query;

// Holds a repository that talks through the recording client, while the helpers read the server
// directly and so leave no trace in the recording.
class CustomerRepo : public CustomerShopTest {
 protected:
  std::shared_ptr<RecordingClient> recording;
  std::unique_ptr<AppwriteCustomerRepository> repo;

  void SetUp() override {
    CustomerShopTest::SetUp();
    // The cache is not owned by the fixture, so the entry is removed before and after a test;
    // otherwise a customer of an earlier test could satisfy or break a check.
    cache().remove("createdCustomer");
    recording = std::make_shared<RecordingClient>(user);
    repo = std::make_unique<AppwriteCustomerRepository>(recording);
  }
  void TearDown() override {
    repo.reset();
    cache().remove("createdCustomer");
    CustomerShopTest::TearDown();
  }

  // Gives an empty object while the year has no statistics document, so callers can look up keys
  // without a check of their own.
  Json statisticsOfThisYear() {
    auto list = server->listDocuments(shopDb, ids::statistics,
                                      {Query::equal("year", DateTime::now().year())});
    return list.documents.empty() ? Json::object() : list.documents.front();
  }
  // Months run from 1 to 12 and the series from 0, so March reads index 2. A year without a series
  // counts as 0.
  long long newCustomersIn(int month) {
    auto series = statisticsOfThisYear().value("newCustomers", Json());
    return series.is_array() ? series.at(static_cast<std::size_t>(month - 1)).get<long long>() : 0;
  }
  long long storeValue(const char* key) { return storeDocument().value(key, 0LL); }
  // The reads of customers, without the requests finding the stored categories.
  std::vector<RecordingClient::ListCall> customerReads() {
    std::vector<RecordingClient::ListCall> out;
    // A request that finds the stored categories is known by its select on "category"; it would
    // otherwise blur the page counts.
    for (auto& l : recording->lists(ids::customers))
      if (std::find(l.queries.begin(), l.queries.end(), Query::select({"category"})) ==
          l.queries.end())
        out.push_back(l);
    return out;
  }
};

TEST_F(CustomerRepo, NewCustomersAndSuppliersTakeTheirOwnCounter) {
  struct Case {
    std::string category;
    std::string number;
    long long customerCounter;
    long long supplierCounter;
    const char* countKey;
  };
  const int month = DateTime::now().month();
  int created = 0;
  // The second case keeps the customer counter at 23001: a supplier moves only the delivery
  // number, from 70000 to 70001.
  for (const auto& c : {Case{"Kunde", "23001", 23001, 70000, "customerCount"},
                        Case{"Lieferant", "70001", 23001, 70001, "supplierCount"}}) {
    const auto countBefore = storeValue(c.countKey);
    auto customer = repo->createCustomer(person("Vuzu", "Zade", c.category));
    ++created;
    EXPECT_EQ(customer.number, c.number) << c.category;
    EXPECT_FALSE(customer.id.empty());
    EXPECT_EQ(storeValue("customerNumber"), c.customerCounter) << c.category;
    EXPECT_EQ(storeValue("deliveryNumber"), c.supplierCounter) << c.category;
    EXPECT_EQ(storeValue(c.countKey), countBefore + 1) << c.category;
    // Customers and suppliers share this monthly series, so it reads 1 after the first case and 2
    // after the second.
    EXPECT_EQ(newCustomersIn(month), created);
    EXPECT_EQ(cache().get<Customer>("createdCustomer"), customer);

    auto stored = server->getDocument(shopDb, ids::customers, customer.id, {});
    EXPECT_EQ(stored["number"], c.number);
    EXPECT_EQ(stored["summary"], c.number + " Vuzu Zade Hauptstr. 1 12345 Musterstadt");
    EXPECT_EQ(stored["storeID"], storeId);
  }
  EXPECT_EQ(repo->getNextCustomerNumber(false), 23002);
  EXPECT_EQ(repo->getNextCustomerNumber(true), 70002);
  // The counter holds the last number given out, not the next one: after setting 23100 the new
  // customer gets 23101.
  repo->updateCustomerNumber(23100, false);
  EXPECT_EQ(repo->createCustomer(person("Max", "Muster")).number, "23101");
}

TEST_F(CustomerRepo, TwoProgramsCreatingAtOnceNeverShareANumber) {
  // A second client with its own session stands for the other program; each thread also builds its
  // own repository and fills its own list, so only the server is shared.
  auto second = guest();
  second->createEmailPasswordSession("inhaber@example.de", "passwort123");
  std::vector<std::string> numbers[2];
  auto run = [&](std::shared_ptr<backend::BackendClient> client, std::vector<std::string>& out) {
    AppwriteCustomerRepository r(client);
    for (int i = 0; i < 8; ++i) out.push_back(r.createCustomer(person("Max", "Muster")).number);
  };
  std::thread a(run, user, std::ref(numbers[0]));
  std::thread b(run, second, std::ref(numbers[1]));
  a.join();
  b.join();
  std::set<std::string> all(numbers[0].begin(), numbers[0].end());
  all.insert(numbers[1].begin(), numbers[1].end());
  // A number given out twice would collapse in the set and leave fewer than 16. Without gaps the
  // counter ends at 23000 + 2 * 8 = 23016.
  EXPECT_EQ(all.size(), 16u);
  EXPECT_EQ(storeValue("customerNumber"), 23016);
  EXPECT_EQ(storeValue("customerCount"), 16);
}

TEST_F(CustomerRepo, AStoreWithoutCounterStoresNothing) {
  // Null stands for a counter that was never set up. The create must throw instead of starting to
  // count from 0, and leave the counter null, the collection empty and the cache without an entry.
  server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                         Json{{"deliveryNumber", nullptr}}, std::nullopt);
  try {
    repo->createCustomer(person("Teile", "AG", "Lieferant"));
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Die Lieferantennummer des Geschäfts ist ungültig");
  }
  EXPECT_THROW(repo->getNextCustomerNumber(true), std::runtime_error);
  EXPECT_EQ(server->listDocuments(shopDb, ids::customers, {}).total, 0);
  EXPECT_TRUE(storeDocument()["deliveryNumber"].is_null());
  EXPECT_FALSE(cache().contains("createdCustomer"));
}

// The customer exists once its document is written: a statistics write that fails
// afterwards must not make the editor believe it failed (and create it again).
TEST_F(CustomerRepo, FailedStatisticsDoNotFailAStoredCustomer) {
  auto edge = std::make_shared<EdgeClient>(user);
  // Only writes to the statistics fail; the customer document and the store's counters still go
  // through.
  edge->beforeWrite = [](const std::string& collection, const std::string&) {
    if (collection == ids::statistics) throw std::runtime_error("Verbindung verloren");
  };
  AppwriteCustomerRepository r(edge);
  auto customer = r.createCustomer(person("Max", "Muster"));
  EXPECT_EQ(customer.number, "23001");
  EXPECT_EQ(server->listDocuments(shopDb, ids::customers, {}).total, 1);
  EXPECT_EQ(storeValue("customerCount"), 1);  // the store counter still moved
  // The hook is still in place, so deleting also has to get past the failing statistics and lower
  // the count again.
  r.deleteCustomer(customer);
  EXPECT_EQ(server->listDocuments(shopDb, ids::customers, {}).total, 0);
  EXPECT_EQ(storeValue("customerCount"), 0);
}

TEST_F(CustomerRepo, DeletingLowersTheMonthTheCustomerWasCreatedIn) {
  // With the clock at 2 July 2025, the first customer belongs to this year and the second to the
  // last, whatever day the test runs.
  ManualClock clock(DateTime::local(2025, 7, 2, 12).microsecondsSinceEpoch());
  auto march = person("Max", "Muster");
  march.createdAt = DateTime::local(2025, 3, 14, 9);
  // Seeding bypasses the repository and moves no counter, so the counts are set by hand below and
  // the statistics start without a series.
  march.id = seedCustomer(march)["$id"];
  auto lastYear = person("Lieferant", "Alt", "Lieferant");
  lastYear.createdAt = DateTime::local(2024, 3, 14, 9);
  lastYear.id = seedCustomer(lastYear)["$id"];
  server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                         Json{{"customerCount", 5}, {"supplierCount", 2}}, std::nullopt);

  repo->deleteCustomer(march);
  // March had no entry, so lowering it from 0 gives -1. The month comes from createdAt; the
  // current month would have been July.
  EXPECT_EQ(newCustomersIn(3), -1);
  EXPECT_EQ(storeValue("customerCount"), 4);
  // A customer of last year was never counted in this year's series.
  repo->deleteCustomer(lastYear);
  // Both customers were created in a March, so going by month without the year would give -2 here.
  // The supplier count of the store still drops from 2 to 1.
  EXPECT_EQ(newCustomersIn(3), -1);
  EXPECT_EQ(storeValue("supplierCount"), 1);
  EXPECT_EQ(server->listDocuments(shopDb, ids::customers, {}).total, 0);

  try {
    // This customer has no id, so the delete must throw before it touches the count, which stays
    // at 4.
    repo->deleteCustomer(person("Nie", "Gespeichert"));
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Der Kunde wurde noch nicht gespeichert und kann nicht geändert werden");
  }
  EXPECT_EQ(storeValue("customerCount"), 4);
}

TEST_F(CustomerRepo, UpdateRewritesTheCopyInEveryJobOfTheCustomer) {
  auto customer = repo->createCustomer(person("Erika", "Muster"));
  // The text that jobs embed, including the customer's $id; that id is the only link for a job
  // without a customerID.
  auto copy = json::encodeText(customer.toEntity().toJson({.uploadJson = false}));
  // 100 jobs linked by id and one that knows the customer only from its copy: two pages
  for (int i = 0; i < 100; ++i)
    seedJob(
        {{"number", std::to_string(1000 + i)}, {"customerID", customer.id}, {"customer", copy}});
  auto byCopy = seedJob({{"number", "2000"}, {"customer", copy}});
  // Belongs to another customer and must come through the update with its copy untouched.
  auto other = seedJob({{"number", "3000"}, {"customer", R"({"$id":"andere","firstName":"X"})"}});
  recording->forget();

  auto changed = customer;
  changed.lastName = "Musterfrau";
  changed.notice = "Stammkundin";
  auto stored = repo->updateCustomer(changed);
  EXPECT_EQ(stored.lastName, "Musterfrau");
  EXPECT_EQ(stored.notice, "Stammkundin");
  EXPECT_EQ(recording->lists(ids::jobs).size(), 2u);

  // The limit lies above the 102 seeded jobs, so one request returns them all and none escapes the
  // check.
  auto jobs = server->listDocuments(shopDb, ids::jobs, {Query::limit(200)});
  for (const auto& job : jobs.documents) {
    auto embedded = Json::parse(job["customer"].get<std::string>());
    if (job["$id"] == other["$id"]) {
      EXPECT_EQ(embedded["firstName"], "X");
      continue;
    }
    EXPECT_EQ(embedded["lastName"], "Musterfrau") << job["number"];
    EXPECT_EQ(embedded["$id"], customer.id) << job["number"];  // the link survives
  }
  // A second change still finds the job that is linked only through its copy.
  changed.lastName = "Beispiel";
  repo->updateCustomer(changed);
  auto again = server->getDocument(shopDb, ids::jobs, byCopy["$id"], {});
  EXPECT_EQ(Json::parse(again["customer"].get<std::string>())["lastName"], "Beispiel");

  EXPECT_THROW(repo->updateCustomer(person("Nie", "Gespeichert")), std::runtime_error);
}

TEST_F(CustomerRepo, ListsPagesAndCounts) {
  for (int i = 0; i < 100; ++i) {
    auto c = person("Kunde", std::to_string(i));
    c.number = std::to_string(23100 + i);
    seedCustomer(c);
  }
  for (int i = 0; i < 3; ++i) {
    auto s = person("Lieferant", std::to_string(i), "Lieferant");
    s.number = std::to_string(70100 + i);
    seedCustomer(s);
  }
  recording->forget();
  EXPECT_EQ(repo->listAllCustomers().size(), 103u);
  // 103 documents take two requests: a page of 100 and a page with the remaining 3.
  EXPECT_EQ(recording->lists(ids::customers).size(), 2u);

  auto customers = repo->listCustomers(0, false);
  EXPECT_EQ(customers.total, 100);
  // A page holds 25 items while total covers the whole match. The order is descending by number,
  // so 23199, the last of 23100 to 23199, comes first.
  ASSERT_EQ(customers.items.size(), 25u);
  EXPECT_EQ(customers.items.front().number, "23199");
  auto suppliers = repo->listCustomers(0, true);
  EXPECT_EQ(suppliers.total, 3);
  EXPECT_EQ(suppliers.items.front().number, "70102");

  recording->forget();
  EXPECT_EQ(repo->countCustomers(), 100);
  EXPECT_EQ(customerReads().size(), 2u);  // a full page, then an empty one
  EXPECT_EQ(repo->countCustomers(true), 3);

  auto rows = repo->generateCsvRows();
  EXPECT_EQ(rows.size(), 104u);  // header and every customer and supplier
}

// The customers are every other stored category, whatever its case or text (an empty
// one too); a supplier typed in small letters stays a supplier.
TEST_F(CustomerRepo, CustomersAreEveryCategoryButTheSuppliers) {
  int n = 0;
  for (const char* category : {"Person", "Company", "", "lieferant", "Lieferant", "person"}) {
    auto c = person("Kat", std::to_string(n), category);
    c.number = std::to_string(23100 + n++);
    seedCustomer(c);
  }
  // Person, Company, the empty text and person make 4 customers; lieferant and Lieferant make 2
  // suppliers. The list, the search and the count must agree on this split.
  EXPECT_EQ(repo->listCustomers(0, false).total, 4);
  EXPECT_EQ(repo->listCustomers(0, true).total, 2);
  EXPECT_EQ(repo->queryCustomers("kat", {.showSupplier = false}).total, 4);
  EXPECT_EQ(repo->countCustomers(), 4);
  EXPECT_EQ(repo->countCustomers(true), 2);
}

TEST_F(CustomerRepo, SearchQueries) {
  auto a = person("Vuzu", "Zade");
  a.number = "23001";
  a.firm = "Zade GmbH";
  seedCustomer(a);
  auto b = person("Vuzu", "Other", "Lieferant");
  b.number = "70001";
  // The second word of "vuzu zade" finds this supplier only through its city, which shows that
  // words are matched beyond the name and by their beginning.
  b.city = "Zadestadt";
  seedCustomer(b);

  struct Case {
    std::string text;
    CustomerQueryOptions options;
    long long total;
    std::size_t queries;  // limit, offset, order, optional category, optional words
  };
  // A filter adds one query to the three fixed ones: with words and a category it is 3 + 1 + 1 =
  // 5. "vuzu gmbh" finds nothing among suppliers because the firm belongs to the customer. A lone
  // quotation mark leaves no word to search for, so it behaves like empty text.
  for (const auto& c :
       {Case{"", {}, 2, 3}, Case{"Vuzu", {}, 2, 4}, Case{"vuzu zade", {}, 2, 4},
        Case{"vuzu zade", {.showSupplier = false}, 1, 5},
        Case{"vuzu gmbh", {.showSupplier = true}, 0, 5},
        Case{"23001 musterstadt", {.searchBySummary = true}, 1, 4}, Case{"\"", {}, 2, 3}}) {
    recording->forget();
    auto page = repo->queryCustomers(c.text, c.options);
    EXPECT_EQ(page.total, c.total) << c.text;
    auto lists = customerReads();
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].queries.size(), c.queries) << c.text;
    EXPECT_EQ(lists[0].queries[2], Query::orderDesc("number"));
  }
  // two words: one "and" over both word filters
  recording->forget();
  repo->queryCustomers("vuzu zade");
  // No category is asked for here, so the word filter directly follows limit, offset and order, at
  // index 3.
  EXPECT_EQ(Json::parse(recording->lists(ids::customers)[0].queries[3])["method"], "and");
}

TEST_F(CustomerRepo, StreamUntilCancelled) {
  std::mutex m;
  std::vector<std::optional<Customer>> seen;
  // The callback may run on another thread than the test, so both take the lock before they touch
  // the list.
  auto sub = repo->customer([&](std::optional<Customer> c) {
    std::lock_guard lock(m);
    seen.push_back(std::move(c));
  });
  seedCustomer(person("Max", "Muster"));
  asOldShop([&] {
    // A number as firstName cannot be read as a customer; this is the document behind the empty
    // second element.
    server->createDocument(shopDb, ids::customers, "unique()", Json{{"firstName", 1}},
                           std::nullopt);
  });
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(m);
    return seen.size() == 2;
  }));
  EXPECT_EQ(seen[0]->lastName, "Muster");
  EXPECT_FALSE(seen[1]);  // unreadable: an empty element, the stream goes on
  sub.cancel();
  EXPECT_FALSE(sub.active());
}

TEST_F(CustomerRepo, AccountingServiceCallsNeedAConnection) {
  std::vector<std::string> opened;
  AppwriteCustomerRepository r(recording, std::nullopt,
                               [&](const std::string& url) { opened.push_back(url); });
  recording->forget();
  // The lambdas have different types, so std::function gives them a common one for the loop. Both
  // calls must fail with the same message.
  for (auto call : {std::function<void()>([&] { r.getLexofficeCustomer("c1"); }),
                    std::function<void()>([&] { r.listAllLexofficeCustomers(); })}) {
    try {
      call();
      ADD_FAILURE();
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Verbindung zu Lexware Office nicht eingerichtet");
    }
  }
  r.openCustomerInLexoffice("c1");  // only logged
  EXPECT_TRUE(opened.empty());
  // The repository does not look for a stored connection on its own; without one passed to it, it
  // fails without asking the server.
  EXPECT_TRUE(recording->lists(ids::accountingConnections).empty());
}

}  // namespace
}  // namespace korvanto::test
