#include "backend_fixture.h"
#include "core/store_context.h"
#include "packages/condition_repository/appwrite_condition_repository.h"

namespace korvanto::test {
namespace {

class ConditionRepo : public BackendTest {
 protected:
  std::shared_ptr<backend::EmbeddedBackend> user;
  std::unique_ptr<AppwriteConditionRepository> repo;
  void SetUp() override {
    server->createTeam("shop", "Shop");
    server->createDatabase("shopdb", "Shop", "shop");
    server->createCollection("shopdb", ids::conditions, "conditions");
    user = member("shop", "a@example.de");
    repo = std::make_unique<AppwriteConditionRepository>(backend::Databases(user),
                                                         backend::Realtime(user));
    StoreContext::set("shopdb", "store1");
  }
  void TearDown() override { StoreContext::clear(); }
  Condition make(long long index, const std::string& name) {
    Condition c;
    c.index = index;
    c.name = name;
    return repo->createCondition(c);
  }
};

TEST_F(ConditionRepo, CreateReadUpdateDelete) {
  auto created = make(2, "Kratzer");
  EXPECT_EQ(created.id.size(), 20u);
  auto stored = server->getDocument("shopdb", ids::conditions, created.id, {});
  EXPECT_EQ(stored["storeID"], "store1");
  EXPECT_EQ(repo->getConditionById(created.id), created);

  auto changed = created;
  changed.name = "Displaybruch";
  auto updated = repo->updateCondition(changed);
  EXPECT_EQ(updated.name, "Displaybruch");
  EXPECT_EQ(updated.createdAt, created.createdAt);
  repo->deleteCondition(updated);
  EXPECT_THROW(repo->getConditionById(created.id), backend::BackendException);
}

TEST_F(ConditionRepo, ListsPagesAndSearch) {
  for (int i = 30; i >= 1; --i)
    make(i, i == 5 ? "Gehäuse 12 Kratzer" : "Zustand " + std::to_string(i));
  auto all = repo->listAllConditions();
  ASSERT_EQ(all.size(), 30u);
  EXPECT_EQ(all.front().index, 1);
  EXPECT_EQ(all.back().index, 30);

  auto page = repo->listConditions(25);
  EXPECT_EQ(page.total, 30);
  ASSERT_EQ(page.items.size(), 5u);
  EXPECT_EQ(page.items[0].index, 26);

  auto twelve = repo->queryConditions("12");
  ASSERT_EQ(twelve.total, 2);  // index 12, and the name holding 12
  EXPECT_EQ(twelve.items[0].index, 5);
  EXPECT_EQ(twelve.items[1].index, 12);
  EXPECT_EQ(repo->queryConditions("12a").total, 0);
  EXPECT_EQ(repo->queryConditions("  ").total, 30);
  EXPECT_EQ(repo->queryConditions("gehäuse  kratzer").total, 1);
  EXPECT_EQ(repo->queryConditions("zustand", 25).items.size(), 4u);

  auto rows = repo->generateCsvRows();
  ASSERT_EQ(rows.size(), 31u);
  EXPECT_EQ(rows[0], (CsvRow{"zustand-Index", "zustand-Bezeichnung", "zustand-ID"}));
  EXPECT_EQ(rows[1][0], "1");
}

TEST_F(ConditionRepo, StreamGivesEmptyElementForUnreadableDocuments) {
  std::mutex m;
  std::vector<std::optional<Condition>> seen;
  int second = 0;
  auto sub = repo->condition([&](std::optional<Condition> c) {
    std::lock_guard lock(m);
    seen.push_back(std::move(c));
  });
  // A second subscriber of the same repository keeps its own subscription.
  auto other = repo->condition([&](std::optional<Condition>) {
    std::lock_guard lock(m);
    ++second;
  });
  make(1, "Neu");
  user->createDocument("shopdb", ids::conditions, "unique()", {{"name", "ohne Index"}},
                       std::nullopt);
  make(2, "Danach");
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(m);
    return seen.size() == 3;
  }));
  {
    std::lock_guard lock(m);
    EXPECT_EQ(seen[0]->name, "Neu");
    EXPECT_FALSE(seen[1].has_value());
    EXPECT_EQ(seen[2]->name, "Danach");
  }
  sub.cancel();
  EXPECT_FALSE(sub.active());
  EXPECT_TRUE(other.active());
  make(3, "Ungehört");
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(m);
    return second == 4;
  }));
  other = {};  // the last handle going ends it
  make(4, "Auch ungehört");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::lock_guard lock(m);
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(second, 4);
}

}  // namespace
}  // namespace korvanto::test
