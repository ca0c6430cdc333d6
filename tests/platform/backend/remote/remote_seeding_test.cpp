// A shop without its default records, completed through the signed-in owner's own
// session, on the embedded client and on a remote client over the loopback server.
#include <gtest/gtest.h>

#include "functions/shop_defaults.h"
#include "platform/backend/remote/remote_fixture.h"

namespace korvanto::test {
namespace {

class SeedingOverBothBackends : public BothBackends {
 protected:
  long long count(const char* collection) {
    return server->listDocuments(shopDb, collection, {}).total;
  }
};

TEST_P(SeedingOverBothBackends, TheOwnersSessionSeedsAnEmptyShopOnceAndKeepsTheOwnersRecords) {
  for (const char* c : {ids::statuses, ids::processes, ids::taxRates})
    for (const auto& d : server->listDocuments(shopDb, c, {}).documents)
      server->deleteDocument(shopDb, c, d.at("$id").get<std::string>());
  // The owner made a handling type of his own already: that collection stays his.
  server->createDocument(shopDb, ids::processes, "unique()",
                         Json{{"index", 0}, {"name", "Eigene"}, {"main", true}, {"storeID", storeId}},
                         std::nullopt);
  const int first = provisioning::seedSignedInShop(*client, shopDb, storeId);
  EXPECT_EQ(first, 13);  // 11 statuses, 2 rates
  EXPECT_EQ(count(ids::statuses), 11);
  EXPECT_EQ(count(ids::taxRates), 2);
  EXPECT_EQ(count(ids::processes), 1);
  const Json accepted = server->getDocument(shopDb, ids::statuses,
                                            "default-" + std::string(ids::statuses) + "-0", {});
  EXPECT_EQ(accepted.value("name", ""), "Angenommen");

  // A second program of the same owner, and a second start: nothing more.
  EXPECT_EQ(provisioning::seedSignedInShop(*secondClient(), shopDb, storeId), 0);
  EXPECT_EQ(provisioning::seedSignedInShop(*client, shopDb, storeId), 0);
  EXPECT_EQ(count(ids::statuses), 11);
}

INSTANTIATE_TEST_SUITE_P(Backends, SeedingOverBothBackends,
                         ::testing::Values(BackendKind::embedded, BackendKind::remote),
                         backendKindName);

}  // namespace
}  // namespace korvanto::test
