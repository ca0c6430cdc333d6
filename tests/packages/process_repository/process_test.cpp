#include "packages/process_repository/models/process.h"

#include <gtest/gtest.h>

#include "core/store_context.h"

using namespace korvanto;

namespace {

const char* kProcessDoc = R"({"index":1,"name":"Reparatur","main":true,
  "$id":"p1","$createdAt":"2024-03-05T14:07:09.123+00:00","$updatedAt":"2024-03-06T08:00:00.000+00:00"})";

}  // namespace

TEST(Process, ReadsAndWritesTheDocument) {
  StoreContext::set("db", "s1");
  auto e = ProcessEntity::fromJson(Json::parse(kProcessDoc));
  EXPECT_TRUE(e.main);
  EXPECT_EQ(e.toJson().dump(), R"({"index":1,"name":"Reparatur","main":true,"storeID":"s1"})");
  auto p = Process::fromEntity(e);
  EXPECT_EQ(p.toString(), "Reparatur");
  EXPECT_EQ(p.toEntity(), e);
  auto other = p;
  other.main = false;
  EXPECT_NE(other, p);
  StoreContext::clear();
}

TEST(Process, MissingOrMistypedKeysFailTheRead) {
  for (const char* key : {"index", "name", "main", "$id", "$updatedAt", "$createdAt"}) {
    auto doc = Json::parse(kProcessDoc);
    doc.erase(key);
    EXPECT_THROW(ProcessEntity::fromJson(doc), TypeError) << key;
  }
  auto doc = Json::parse(kProcessDoc);
  doc["main"] = "ja";
  EXPECT_THROW(ProcessEntity::fromJson(doc), TypeError);
  doc = Json::parse(kProcessDoc);
  doc["$updatedAt"] = "kein Datum";
  EXPECT_THROW(ProcessEntity::fromJson(doc), TypeError);
}
