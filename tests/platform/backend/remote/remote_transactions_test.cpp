// The server's database transactions through the remote client, against the loopback
// server: staged writes are seen inside the transaction only, and reach the documents
// together on commit, or not at all on a rollback, a conflict or an idle time-out.
#include <gtest/gtest.h>

#include "platform/backend/remote/remote_fixture.h"

namespace korvanto::test {
namespace {

using backend::BackendException;

class RemoteTransactions : public RemoteShopTest {
 protected:
  std::shared_ptr<backend::RemoteBackendClient> owner;
  std::string kept;  // a status that is there before the transaction

  void SetUp() override {
    RemoteShopTest::SetUp();
    owner = remoteOwner();
    kept = create(ids::statuses, Json{{"name", "Angenommen"}}).at("$id").get<std::string>();
  }
  void TearDown() override {
    owner.reset();
    RemoteShopTest::TearDown();
  }
  std::string nameOf(const std::string& id) {
    return get(ids::statuses, id).at("name").get<std::string>();
  }
  // Three writes staged: one new status, a new name for the kept one, one more new.
  std::pair<std::string, std::string> stageThree(backend::BackendClient& in) {
    const auto made = in.createDocument(shopDb, ids::statuses, "unique()",
                                        Json{{"name", "Neu"}}, std::nullopt);
    in.updateDocument(shopDb, ids::statuses, kept, Json{{"name", "Geändert"}}, std::nullopt);
    const auto second = in.createDocument(shopDb, ids::statuses, "unique()",
                                          Json{{"name", "Zweiter"}}, std::nullopt);
    return {made.at("$id").get<std::string>(), second.at("$id").get<std::string>()};
  }
};

TEST_F(RemoteTransactions, StagedWritesAreSeenInsideAndLandTogetherOnCommit) {
  const Json t = owner->createTransaction();
  EXPECT_EQ(t.at("status"), "pending");
  const std::string id = t.at("$id").get<std::string>();
  auto in = owner->inTransaction(id);
  const auto [made, second] = stageThree(*in);

  // Inside: the transaction's own writes; outside: nothing of them yet.
  EXPECT_EQ(in->getDocument(shopDb, ids::statuses, made, {}).at("name"), "Neu");
  EXPECT_EQ(in->getDocument(shopDb, ids::statuses, kept, {}).at("name"), "Geändert");
  EXPECT_EQ(in->listDocuments(shopDb, ids::statuses, {}).total, 3);
  EXPECT_EQ(owner->listDocuments(shopDb, ids::statuses, {}).total, 1);
  EXPECT_EQ(nameOf(kept), "Angenommen");
  EXPECT_EQ(owner->getTransaction(id).at("operations"), 3);

  EXPECT_EQ(owner->updateTransaction(id, true).at("status"), "committed");
  EXPECT_EQ(nameOf(made), "Neu");
  EXPECT_EQ(nameOf(second), "Zweiter");
  EXPECT_EQ(nameOf(kept), "Geändert");
  // Ended: no second commit, no further write in it.
  const auto again = failureOf([&] { owner->updateTransaction(id, true); });
  ASSERT_TRUE(again);
  EXPECT_EQ(again->code(), 400);
  EXPECT_TRUE(failureOf([&] {
    in->updateDocument(shopDb, ids::statuses, kept, Json{{"name", "X"}}, std::nullopt);
  }));
  EXPECT_EQ(owner->listDocuments(shopDb, ids::statuses, {}).total, 3);
}

TEST_F(RemoteTransactions, ARolledBackOrConflictingTransactionWritesNothing) {
  struct Case {
    const char* what;
    std::function<void(const std::string& id)> end;
    int code;  // of the commit that follows; 0 for none
    const char* state;
  };
  const Case cases[] = {
      {"rolled back",
       [&](const std::string& id) {
         EXPECT_EQ(owner->updateTransaction(id, false).at("status"), "rolled_back");
       },
       400, "rolled_back"},
      {"a staged document changed beside it",
       [&](const std::string&) {
         server->updateDocument(shopDb, ids::statuses, kept, Json{{"name", "Daneben"}},
                                std::nullopt);
       },
       409, "failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server->updateDocument(shopDb, ids::statuses, kept, Json{{"name", "Angenommen"}},
                           std::nullopt);
    const std::string id = owner->createTransaction().at("$id").get<std::string>();
    const auto [made, second] = stageThree(*owner->inTransaction(id));
    c.end(id);
    const std::string before = nameOf(kept);  // "Daneben" after the change beside it
    const auto failure = failureOf([&] { owner->updateTransaction(id, true); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), c.code);
    EXPECT_EQ(owner->getTransaction(id).at("status"), c.state);
    EXPECT_EQ(owner->listDocuments(shopDb, ids::statuses, {}).total, 1);
    EXPECT_EQ(nameOf(kept), before);
  }
}

// A staged write the server refuses is not staged: the error comes at once and the rest
// of the transaction still commits. Another member's session cannot reach it.
TEST_F(RemoteTransactions, ARefusedWriteIsNotStagedAndTheTransactionIsItsMakers) {
  const std::string id = owner->createTransaction().at("$id").get<std::string>();
  auto in = owner->inTransaction(id);
  in->updateDocument(shopDb, ids::statuses, kept, Json{{"name", "Geändert"}}, std::nullopt);
  const auto refused = failureOf([&] {
    in->updateDocument(shopDb, ids::statuses, "fehlt", Json{{"name", "X"}}, std::nullopt);
  });
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->code(), 404);
  EXPECT_EQ(owner->getTransaction(id).at("operations"), 1);

  auto guest = remoteGuest();
  const auto foreign = failureOf([&] { guest->getTransaction(id); });
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->code(), 401);
  EXPECT_EQ(owner->updateTransaction(id, true).at("status"), "committed");
  EXPECT_EQ(nameOf(kept), "Geändert");
}

}  // namespace
}  // namespace korvanto::test
