#include "packages/condition_repository/models/condition.h"

#include <gtest/gtest.h>

#include "core/store_context.h"

using namespace korvanto;

namespace {

const char* kConditionDoc = R"({"index":3,"name":"Displaybruch","storeID":"old",
  "$id":"c1","$createdAt":"2024-03-05T14:07:09.123+00:00","$updatedAt":"2024-03-06T08:00:00.000+00:00"})";

}  // namespace

TEST(Condition, ReadsAndWritesTheDocument) {
  StoreContext::set("db", "store7");
  auto e = ConditionEntity::fromJson(Json::parse(kConditionDoc));
  EXPECT_EQ(e.index, 3);
  EXPECT_EQ(e.id, "c1");
  EXPECT_EQ(e.createdAt, DateTime::utc(2024, 3, 5, 14, 7, 9, 123));
  EXPECT_EQ(e.toJson().dump(), R"({"index":3,"name":"Displaybruch","storeID":"store7"})");
  auto c = Condition::fromEntity(e);
  EXPECT_EQ(c.toString(), "Displaybruch");
  EXPECT_EQ(c.toEntity(), e);
  StoreContext::clear();
}

TEST(Condition, EveryKeyIsRequired) {
  for (const char* key : {"index", "name", "$id", "$updatedAt", "$createdAt"}) {
    auto doc = Json::parse(kConditionDoc);
    doc.erase(key);
    EXPECT_THROW(ConditionEntity::fromJson(doc), TypeError) << key;
  }
  auto doc = Json::parse(kConditionDoc);
  doc["$createdAt"] = "gestern";
  EXPECT_THROW(ConditionEntity::fromJson(doc), TypeError);
  doc = Json::parse(kConditionDoc);
  doc["index"] = 3.0;
  EXPECT_THROW(ConditionEntity::fromJson(doc), TypeError);
}
