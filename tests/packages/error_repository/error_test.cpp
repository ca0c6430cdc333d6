#include "packages/error_repository/models/error.h"

#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/store_context.h"
#include "support/test_env.h"

using namespace korvanto;

namespace {

const char* kErrorDoc = R"({"index":4,"name":"Akku defekt","storeID":"x","timesUsed":12,
  "$id":"e1","$createdAt":"2024-03-05T14:07:09.123+00:00","$updatedAt":"2024-03-06T08:00:00.000+00:00"})";

using korvanto::test::StoreScope;

}  // namespace

TEST(Error, WritesTheKeysTheFlagsAskFor) {
  StoreScope store;
  auto e = ErrorEntity::fromJson(Json::parse(kErrorDoc));
  struct Case {
    ErrorJsonOptions options;
    const char* json;
  } cases[] = {
      {{}, R"({"index":4,"name":"Akku defekt","storeID":"s1","timesUsed":12})"},
      {{.includeId = true},
       R"({"index":4,"name":"Akku defekt","storeID":"s1","timesUsed":12,"$id":"e1"})"},
      {{.ommitTimesUsed = true}, R"({"index":4,"name":"Akku defekt","storeID":"s1"})"},
      {{.includeId = true, .ommitTimesUsed = true},
       R"({"index":4,"name":"Akku defekt","storeID":"s1","$id":"e1"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(e.toJson(c.options).dump(), c.json);
  EXPECT_EQ(e.toJobText(), cases[3].json);
}

TEST(Error, ReadsOldDocumentsLeniently) {
  StoreScope store;
  ManualClock clock(DateTime::utc(2025, 1, 2, 3, 4, 5).microsecondsSinceEpoch());
  auto doc = Json::parse(kErrorDoc);
  doc.erase("timesUsed");
  doc.erase("$updatedAt");
  doc["$createdAt"] = "kein Datum";
  auto e = ErrorEntity::fromJson(doc);
  EXPECT_EQ(e.timesUsed, 0);
  EXPECT_EQ(e.createdAt.microsecondsSinceEpoch(), clock.micros());
  EXPECT_EQ(e.updatedAt.microsecondsSinceEpoch(), clock.micros());
  EXPECT_EQ(e.toJson().dump(), R"({"index":4,"name":"Akku defekt","storeID":"s1","timesUsed":0})");

  for (const char* key : {"index", "name", "$id"}) {
    auto bad = Json::parse(kErrorDoc);
    bad.erase(key);
    EXPECT_THROW(ErrorEntity::fromJson(bad), TypeError) << key;
  }
  auto bad = Json::parse(kErrorDoc);
  bad["timesUsed"] = 1.5;
  EXPECT_THROW(ErrorEntity::fromJson(bad), TypeError);
}

TEST(Error, ScreenEqualityIgnoresTheCounterButTheStoredFormDoesNot) {
  auto e = ErrorEntity::fromJson(Json::parse(kErrorDoc));
  auto a = Error::fromEntity(e);
  auto b = a.copyWith({.timesUsed = 13});
  EXPECT_EQ(b.timesUsed, 13);
  EXPECT_EQ(a, b);
  EXPECT_NE(a.toEntity(), b.toEntity());
  EXPECT_EQ(a.copyWith({}).timesUsed, 12);
  auto renamed = e;
  renamed.name = "Anderer";
  EXPECT_NE(a, Error::fromEntity(renamed));
  EXPECT_EQ(a.toString(), "Akku defekt");
}
