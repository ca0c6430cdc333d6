// The default records of a server shop at sign-in: written for the owner or an
// administrator, once per shop; a worker's session writes nothing.
#include "app/start_seeding.h"
#include "packages/user_repository/appwrite_user_repository.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

class StartSeedingTest : public UiTest {
 protected:
  long long count(const char* collection) {
    return server->listDocuments(shopDb, collection, {}).total;
  }
  int seedAs(const std::shared_ptr<backend::EmbeddedBackend>& client) {
    StartSeeding seeding(client, std::make_shared<AppwriteUserRepository>(client));
    seeding.storeLoaded(shopDb, "store1");
    return seeding.wait();
  }
};

TEST_F(StartSeedingTest, OnlyAnAdministratorSeedsAndOnlyOnce) {
  auto worker = member(teamId, "werkstatt@example.de", {});
  EXPECT_EQ(seedAs(worker), -1);
  EXPECT_EQ(count(ids::statuses), 0);

  EXPECT_EQ(seedAs(user), 15);
  EXPECT_EQ(count(ids::statuses), 11);
  EXPECT_EQ(count(ids::processes), 2);
  EXPECT_EQ(count(ids::taxRates), 2);
  // The next start, and the same shop loaded again in one run.
  StartSeeding seeding(user, std::make_shared<AppwriteUserRepository>(user));
  seeding.storeLoaded(shopDb, "store1");
  EXPECT_EQ(seeding.wait(), 0);
  seeding.storeLoaded(shopDb, "store1");
  EXPECT_EQ(seeding.wait(), 0);
  EXPECT_EQ(count(ids::statuses), 11);
}

}  // namespace
}  // namespace korvanto::test
