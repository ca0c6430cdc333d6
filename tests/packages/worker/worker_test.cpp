/*
 * Checks that a worker document survives reading and writing unchanged, that no key of it may be
 * missing, and how copyWith treats the picture.
 */
#include <gtest/gtest.h>

#include "packages/worker_repository/models/worker.h"

using namespace korvanto;

namespace {

const char* kWorker =
    R"({"firstName":"Anna","lastName":"Berg","email":"a@example.de","storeID":"s1","admin":true,"$id":"w1","$updatedAt":"2024-03-05T14:07:09.123Z"})";

}  // namespace

TEST(WorkerEntity, ReadsAndWritesTheSameDocument) {
  const WorkerEntity e = WorkerEntity::fromJson(Json::parse(kWorker));
  EXPECT_EQ(e.toJson().dump(), kWorker);
  for (const char* key :
       {"firstName", "lastName", "email", "storeID", "admin", "$id", "$updatedAt"}) {
    Json j = Json::parse(kWorker);
    j.erase(key);
    EXPECT_THROW(WorkerEntity::fromJson(j), TypeError) << key;
  }
}

TEST(Worker, PictureIsKeptUnlessClearedExplicitly) {
  // The explicit length makes this exactly four bytes of picture data.
  const Worker w =
      Worker::fromEntity(WorkerEntity::fromJson(Json::parse(kWorker)))
          .copyWith({.profilePicture = std::string("\x89PNG", 4), .profilePictureId = "p1"});
  // Picture and picture id are not part of the entity, so it still equals the one just read.
  EXPECT_EQ(w.toEntity(), WorkerEntity::fromJson(Json::parse(kWorker)));
  EXPECT_EQ(w.copyWith({}), w);
  EXPECT_EQ(w.copyWith({.id = std::nullopt}).id, "w1");

  // clear removes a value, whereas nullopt, as for the id above, keeps it. The picture and its id
  // are cleared separately.
  const Worker cleared = w.copyWith({.profilePicture = clear});
  EXPECT_FALSE(cleared.profilePicture.has_value());
  EXPECT_EQ(cleared.profilePictureId, "p1");
  EXPECT_NE(cleared, w);
  EXPECT_FALSE(w.copyWith({.profilePictureId = clear}).profilePictureId.has_value());
}
