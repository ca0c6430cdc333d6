#include "functions/store/store_fixture.h"
#include "packages/store_repository/appwrite_store_repository.h"
#include "packages/worker_repository/appwrite_worker_repository.h"

namespace korvanto::test {
namespace {

class WorkerRepo : public StoreShopTest {
 protected:
  int recalculations = 0;
  std::unique_ptr<AppwriteWorkerRepository> repo;
  Branch branch;
  void SetUp() override {
    StoreShopTest::SetUp();
    repo = std::make_unique<AppwriteWorkerRepository>(user, [this] { ++recalculations; });
    branch.id = server
                    ->createDocument(shopDb, ids::branches, "unique()", Json{{"name", "Mitte"}},
                                     std::nullopt)
                    .at("$id")
                    .get<std::string>();
  }
  Store store() { return *AppwriteStoreRepository(user).getCurrentStore(); }
  Worker newWorker(const std::string& email) {
    Worker w;
    w.firstName = "Max";
    w.lastName = "Muster";
    w.email = email;
    return w;
  }
  std::vector<std::string> pictureList() {
    return storeDocument()["userProfilePics"].get<std::vector<std::string>>();
  }
  Worker listed(const std::string& id) {
    for (const auto& w : repo->listWorkers(store()).items)
      if (w.id == id) return w;
    throw std::runtime_error("nicht gelistet");
  }
};

TEST_F(WorkerRepo, CreateWithPictureThenReplaceRemoveAndDelete) {
  Worker created =
      repo->createWorker(newWorker("max@example.de"), "passwort123", store(), branch, "JPG-1");
  EXPECT_EQ(created.id.size(), 20u);
  EXPECT_FALSE(created.profilePicture);
  EXPECT_EQ(recalculations, 1);
  ASSERT_EQ(pictureList().size(), 1u);
  const std::string firstFile = pictureList()[0].substr(created.id.size() + 3);
  EXPECT_EQ(pictureList()[0], created.id + ";;;" + firstFile);

  auto page = repo->listWorkers(store());
  EXPECT_EQ(page.total, 2);
  Worker shown = listed(created.id);
  EXPECT_EQ(shown.profilePicture, "JPG-1");
  EXPECT_EQ(shown.profilePictureId, firstFile);

  // neither new bytes nor removal: no file touched, list not written
  server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                         Json{{"userProfilePics", {"marke;;;x"}}}, std::nullopt);
  Store before = store();
  before.userProfilePics = {created.id + ";;;" + firstFile};
  repo->updateWorker(shown, before, branch, false, "", std::nullopt);
  EXPECT_EQ(pictureList(), std::vector<std::string>{"marke;;;x"});
  server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                         Json{{"userProfilePics", before.userProfilePics}}, std::nullopt);

  Worker replaced = repo->updateWorker(shown, store(), branch, false, "", "JPG-2");
  EXPECT_EQ(replaced.profilePicture, "JPG-2");
  ASSERT_EQ(pictureList().size(), 1u);
  EXPECT_EQ(pictureList()[0], created.id + ";;;" + *replaced.profilePictureId);
  EXPECT_FALSE(fileExists(ids::profilePictures, firstFile));
  EXPECT_EQ(listed(created.id).profilePicture, "JPG-2");  // not the cached old picture

  Worker removed = repo->updateWorker(replaced, store(), branch, true, "", std::nullopt);
  EXPECT_FALSE(removed.profilePictureId);
  EXPECT_FALSE(removed.profilePicture);
  EXPECT_TRUE(pictureList().empty());
  EXPECT_FALSE(fileExists(ids::profilePictures, *replaced.profilePictureId));
  EXPECT_FALSE(listed(created.id).profilePicture);

  Worker again = repo->updateWorker(listed(created.id), store(), branch, false, "", "JPG-3");
  repo->deleteWorker(again);
  EXPECT_EQ(recalculations, 2);
  EXPECT_EQ(repo->listWorkers(store()).total, 1);
  EXPECT_EQ(pictureList().size(), 1u);  // the entry of a deleted worker stays
}

// The own record (and a worker just created) carries no picture id: the old file and its
// entry are found by the worker's id.
TEST_F(WorkerRepo, PictureOfARecordWithoutPictureIdIsFoundByWorkerId) {
  Worker created =
      repo->createWorker(newWorker("eva@example.de"), "passwort123", store(), branch, "JPG-1");
  ASSERT_FALSE(created.profilePictureId);
  const std::string firstFile = pictureList()[0].substr(created.id.size() + 3);

  Worker replaced = repo->updateWorker(created, store(), branch, false, "", "JPG-2");
  ASSERT_EQ(pictureList().size(), 1u);
  EXPECT_EQ(pictureList()[0], created.id + ";;;" + *replaced.profilePictureId);
  EXPECT_FALSE(fileExists(ids::profilePictures, firstFile));

  Worker ownRecord = created;  // again without picture id
  repo->updateWorker(ownRecord, store(), branch, true, "", std::nullopt);
  EXPECT_TRUE(pictureList().empty());
  EXPECT_FALSE(fileExists(ids::profilePictures, *replaced.profilePictureId));
}

TEST_F(WorkerRepo, RefusalsAreThrownAsTheirTexts) {
  auto plain = member(teamId, "werker@example.de");
  AppwriteWorkerRepository asWorker(plain);
  try {
    asWorker.createWorker(newWorker("x@example.de"), "passwort123", store(), branch, "JPG");
    FAIL();
  } catch (const FunctionError& e) {
    EXPECT_STREQ(e.what(), "Keine Berechtigung: nur Administratoren dürfen Mitarbeiter verwalten.");
  }
  EXPECT_TRUE(pictureList().empty());  // nothing uploaded or written after a refusal

  auto loner = withoutTeam();
  EXPECT_EQ(AppwriteWorkerRepository(loner).listWorkers(store()).total, 0);
}

}  // namespace
}  // namespace korvanto::test
