// A new shop comes with what its first job needs (statuses of every kind, a standard
// handling type, tax rates); a shop made before gets them once at its next start.
#include <set>

#include "functions/shop_defaults.h"
#include "functions/shop_provisioning.h"
#include "functions/shop_templates.h"
#include "packages/part_repository/models/tax.h"
#include "packages/process_repository/entities/process_entity.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/status_repository/entities/status_entity.h"
#include "platform/backend/backend_fixture.h"

namespace korvanto::test {
namespace {

// Each test starts from a freshly provisioned shop in its own backend. The tests then change or
// delete documents and call the seeding functions again, as a later start would, so their return
// values show how much was added.
class ShopDefaults : public BackendTest {
 protected:
  void SetUp() override {
    provisioning::provisionShop(*server, {"Handy Klinik", "chef@example.de", "", "passwort123"});
    // The shop record names the database that holds its catalogues, so db can only be filled after
    // provisioning.
    shop = provisioning::existingShop(*server).value();
    db = shop["storeSpecificDatabase"];
  }
  // Returns a copy of the list, so callers may delete the documents while they loop over it.
  // Counts taken from it hold only up to 100 documents per collection.
  std::vector<Json> all(const char* collection) {
    return server->listDocuments(db, collection, {backend::Query::limit(100)}).documents;
  }
  Json shop;
  std::string db;
};

TEST_F(ShopDefaults, ANewShopHasEveryStatusKindAStandardHandlingTypeAndBothTaxRates) {
  std::vector<StatusEntity> statuses;
  for (const auto& d : all(ids::statuses)) statuses.push_back(StatusEntity::fromJson(d));
  // A set drops repeated kinds: its size reaches kStatusTypeCount only when no kind is missing,
  // however many statuses share one.
  std::set<StatusType> kinds;
  for (const auto& s : statuses) kinds.insert(s.type);
  EXPECT_EQ(kinds.size(), static_cast<std::size_t>(kStatusTypeCount));
  // The listing asks for no order, so first and last are taken by the index field.
  auto byIndex = [](const StatusEntity& a, const StatusEntity& b) { return a.index < b.index; };
  const auto first = *std::min_element(statuses.begin(), statuses.end(), byIndex);
  const auto last = *std::max_element(statuses.begin(), statuses.end(), byIndex);
  EXPECT_EQ(first.name, "Angenommen");
  EXPECT_EQ(first.type, StatusType::defaultStatus);
  EXPECT_EQ(last.name, "Abgeholt");
  EXPECT_EQ(last.type, StatusType::defaultStatus);
  std::set<std::string> names;
  for (const auto& s : statuses) {
    names.insert(s.name);
    EXPECT_TRUE(s.color.has_value()) << s.name;
    // A status that notifies tells the customer something beyond its name.
    if (s.notification) {
      EXPECT_FALSE(s.emailText.empty()) << s.name;
    }
  }
  for (const char* name : {"In Reparatur", "Extern angelegt", "Gerät versendet",
                           "Warten auf Teile", "Fertig zur Abholung"})
    EXPECT_TRUE(names.count(name)) << name;
  for (const auto& d : all(ids::statuses)) EXPECT_EQ(d["storeID"], shop["$id"]);

  // Counts the main entries: none would leave a new job without a standard, two would make it
  // ambiguous.
  int standard = 0;
  for (const auto& d : all(ids::processes)) standard += ProcessEntity::fromJson(d).main ? 1 : 0;
  EXPECT_EQ(standard, 1);
  // A multiset keeps duplicates, so a rate seeded twice fails here, where a plain set would hide
  // it.
  std::multiset<double> rates;
  for (const auto& d : all(ids::taxRates)) rates.insert(Tax::fromJson(d).tax);
  EXPECT_EQ(rates, (std::multiset<double>{7.0, 19.0}));

  // The next start finds everything there.
  EXPECT_EQ(provisioning::seedExistingShop(*server), 0);
  EXPECT_EQ(all(ids::statuses).size(), statuses.size());
}

TEST_F(ShopDefaults, AShopWithoutStatusesGetsThemOnceAndKeepsItsOwnCatalogues) {
  // Counted before the deletion, since this is the number the seeding must report and restore.
  const auto statuses = all(ids::statuses).size();
  for (const auto& d : all(ids::statuses)) server->deleteDocument(db, ids::statuses, d["$id"]);
  // The owner's own handling type stays the only one.
  for (const auto& d : all(ids::processes)) server->deleteDocument(db, ids::processes, d["$id"]);
  // The storeID differs from the shop's own id, yet this one entry is enough to keep the standard
  // handling types from being added.
  server->createDocument(db, ids::processes, "unique()",
                         Json{{"index", 1}, {"name", "Eigene"}, {"main", true}, {"storeID", "x"}},
                         std::nullopt);

  // The exact number also shows that nothing besides the statuses was counted as added.
  EXPECT_EQ(provisioning::seedExistingShop(*server), static_cast<int>(statuses));
  EXPECT_EQ(provisioning::seedExistingShop(*server), 0);
  EXPECT_EQ(all(ids::statuses).size(), statuses);
  ASSERT_EQ(all(ids::processes).size(), 1u);
  EXPECT_EQ(all(ids::processes)[0]["name"], "Eigene");
}

TEST_F(ShopDefaults, ANewShopHasTheShippedTemplatesAndAnOlderOneGetsMissingOnesAtStart) {
  // Templates lie in a database of their own, so all(), which reads the shop's, can't list them.
  auto list = [&](const char* collection) {
    return server->listDocuments(ids::templateDatabase, collection, {backend::Query::limit(100)})
        .documents;
  };
  const auto packages = provisioning::shippedTemplates();
  // 19 packages are the 9 device and 10 fault categories checked next.
  ASSERT_EQ(packages.size(), 19u);
  EXPECT_EQ(list(ids::deviceCategories).size(), 9u);
  EXPECT_EQ(list(ids::faultCategories).size(), 10u);
  for (const auto& p : packages) {
    // Each file is the kvx payload the import function reads, with as many records as
    // its record says.
    const Json payload = Json::parse(server->getFileDownload(ids::transferFiles, p.kvxId));
    const char* key = p.devices ? "devices" : "errors";
    // Stops the test before payload[key] is read below.
    ASSERT_TRUE(payload.contains(key)) << p.file;
    EXPECT_EQ(static_cast<long long>(payload[key].size()), p.count) << p.file;
    // One top-level key: a package holds devices or errors, not both.
    EXPECT_EQ(payload.size(), 1u) << p.file;
  }

  // A package lost from the template database comes back at the next start, once.
  const Json first = list(ids::faultCategories).front();
  server->deleteDocument(ids::templateDatabase, ids::faultCategories, first["$id"]);
  // One of the 19 is gone, so 1 is reported; the second call finds it back and reports 0.
  EXPECT_EQ(provisioning::installTemplates(*server), 1);
  EXPECT_EQ(provisioning::installTemplates(*server), 0);
  EXPECT_EQ(list(ids::faultCategories).size(), 10u);
}

// Uses plain TEST because the fixture would already have provisioned a shop.
TEST(ShopDefaultsEmptyFolder, NothingIsSeededWithoutAShop) {
  // Declared before the server, so it is destroyed after it and the folder outlives the open
  // backend.
  TempDir dir;
  auto server = backend::EmbeddedBackend::open(dir.path(), {false})->elevated();
  EXPECT_EQ(provisioning::seedExistingShop(*server), 0);
  // Without a shop the templates are not installed either, though all of them are absent.
  EXPECT_EQ(provisioning::installTemplates(*server), 0);
}

}  // namespace
}  // namespace korvanto::test
