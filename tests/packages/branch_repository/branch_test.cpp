#include <gtest/gtest.h>

#include "core/store_context.h"
#include "packages/branch_repository/models/branch.h"

namespace korvanto {
namespace {

const char* kBranch =
    R"({"number":2,"name":"Mitte","street":"Hauptstr. 1","plz":"10115","city":"Berlin","email":"mitte@example.org","telephoneNumber":"030 123","connectedWorkers":["w1","w2"],"branchLetter":"f1","storeID":"s1","$id":"b1","$updatedAt":"2024-03-05T14:07:09.123+00:00","$createdAt":"2024-01-02T08:00:00.000+00:00"})";

TEST(BranchRecord, WrittenBackAsRead) {
  StoreContext::set("db", "s1");
  Json doc = Json::parse(kBranch);
  const auto e = BranchEntity::fromJson(doc);
  EXPECT_EQ(e.updatedAt, DateTime::utc(2024, 3, 5, 14, 7, 9, 123));
  for (const char* k : {"$id", "$updatedAt", "$createdAt"}) doc.erase(k);
  EXPECT_EQ(e.toJson().dump(), doc.dump());
  const Branch b = Branch::fromEntity(e);
  EXPECT_EQ(b.toEntity(), e);
  EXPECT_EQ(b.toString(), "2   Mitte");
}

TEST(BranchRecord, MissingKeys) {
  Json doc = Json::parse(kBranch);
  doc.erase("connectedWorkers");
  doc.erase("branchLetter");
  const auto e = BranchEntity::fromJson(doc);
  EXPECT_FALSE(e.connectedWorkers.has_value());
  EXPECT_FALSE(e.branchLetter.has_value());
  EXPECT_TRUE(e.toJson()["connectedWorkers"].is_null());
  for (const char* k : {"number", "city", "telephoneNumber", "$id", "$updatedAt", "$createdAt"}) {
    Json broken = Json::parse(kBranch);
    broken.erase(k);
    EXPECT_THROW(BranchEntity::fromJson(broken), TypeError) << k;
  }
  Json badDate = Json::parse(kBranch);
  badDate["$createdAt"] = "gestern";
  EXPECT_THROW(BranchEntity::fromJson(badDate), TypeError);
}

TEST(BranchRecord, EmptyLetterPaperIsStoredAsNullAndCopyWithSetsIt) {
  const Branch b = Branch::fromEntity(BranchEntity::fromJson(Json::parse(kBranch)));
  EXPECT_EQ(b.copyWith({}), b);
  const Branch none = b.copyWith({.branchLetter = ""});
  EXPECT_EQ(none.branchLetter, "");
  EXPECT_EQ(none.name, b.name);
  Json stored = none.toEntity().toJson();
  EXPECT_TRUE(stored["branchLetter"].is_null());
  stored["$id"] = "b1";
  stored["$updatedAt"] = stored["$createdAt"] = "2024-01-02T08:00:00.000Z";
  EXPECT_FALSE(BranchEntity::fromJson(stored).branchLetter.has_value());
  EXPECT_EQ(b.copyWith({.branchLetter = "f2"}).toEntity().toJson()["branchLetter"], "f2");
}

}  // namespace
}  // namespace korvanto
