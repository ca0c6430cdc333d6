#include "packages/status_repository/models/status.h"

#include <gtest/gtest.h>

#include "core/store_context.h"

using namespace korvanto;

namespace {

const char* kFull = R"({"name":"In Reparatur","index":2,"type":5,"repeatTime":7,"color":"ff4042e2",
  "external":false,"internal":false,"emailText":"Wir reparieren.","notification":true,
  "$id":"st1","$createdAt":"2024-03-05T14:07:09.123+00:00","$updatedAt":"2024-03-06T08:00:00.000+00:00"})";

const char* kMinimal = R"({"name":"Neu","index":0,
  "$id":"st0","$createdAt":"2024-03-05T14:07:09.123+00:00","$updatedAt":"2024-03-06T08:00:00.000+00:00"})";

}  // namespace

TEST(Status, ReadsAndWritesTheDocument) {
  StoreContext::set("db", "s1");
  auto e = StatusEntity::fromJson(Json::parse(kFull));
  EXPECT_EQ(e.type, StatusType::inRepair);
  EXPECT_EQ(e.color, 0xFF4042E2u);
  EXPECT_EQ(
      e.toJson().dump(),
      R"({"name":"In Reparatur","index":2,"type":5,"repeatTime":7,"color":"ff4042e2",)"
      R"("external":false,"internal":false,"emailText":"Wir reparieren.","notification":true,"storeID":"s1"})");
  auto s = Status::fromEntity(e);
  EXPECT_EQ(s.toEntity(), e);
  EXPECT_EQ(s.toString(), "In Reparatur");
  StoreContext::clear();
}

TEST(Status, MissingOptionalKeysGiveTheDefaults) {
  auto e = StatusEntity::fromJson(Json::parse(kMinimal));
  EXPECT_EQ(e.type, StatusType::defaultStatus);
  EXPECT_EQ(e.repeatTime, 3);
  EXPECT_EQ(e.color, std::nullopt);
  EXPECT_TRUE(e.external);
  EXPECT_TRUE(e.internal);
  EXPECT_EQ(e.emailText, "");
  EXPECT_FALSE(e.notification);
  EXPECT_EQ(e.toJson()["color"], Json(nullptr));
}

TEST(Status, ColourWithoutLeadingZerosRoundTrips) {
  auto e = StatusEntity::fromJson(Json::parse(kMinimal));
  e.color = 0x0000FF00u;
  auto j = e.toJson();
  EXPECT_EQ(j["color"], "ff00");
  j["$id"] = "st0";
  j["$createdAt"] = "2024-03-05T14:07:09.123Z";
  j["$updatedAt"] = "2024-03-05T14:07:09.123Z";
  EXPECT_EQ(StatusEntity::fromJson(j).color, 0x0000FF00u);
}

TEST(Status, BadDocumentsFailTheRead) {
  struct Case {
    const char* key;
    Json value;  // null: the key is removed
  } cases[] = {
      {"type", 8},         {"type", -1},       {"color", "grün"},       {"name", nullptr},
      {"index", nullptr},  {"$id", nullptr},   {"$updatedAt", nullptr}, {"$createdAt", "morgen"},
      {"repeatTime", 2.5}, {"external", "ja"},
  };
  for (const auto& c : cases) {
    auto doc = Json::parse(kFull);
    if (c.value.is_null())
      doc.erase(c.key);
    else
      doc[c.key] = c.value;
    EXPECT_THROW(StatusEntity::fromJson(doc), TypeError) << c.key << " " << c.value.dump();
  }
}

TEST(Status, TypeTextsAndLabels) {
  EXPECT_EQ(toString(StatusType::kvaDeclinedReturn), "StatusType.kvaDeclinedReturn");
  EXPECT_EQ(statusTypeLabel(StatusType::kvaDeclinedReturn), "KVA abgelehnt - Gerät zurück");
  EXPECT_EQ(statusTypeLabel(StatusType::deviceSend), "Gerät versendet");
  // Types are named, never numbered, in what the editor says about them.
  for (int i = 0; i < kStatusTypeCount; ++i) {
    const std::string text = statusTypeLabel(static_cast<StatusType>(i)) +
                             statusTypeDescription(static_cast<StatusType>(i));
    EXPECT_EQ(text.find("Typ " + std::to_string(i)), std::string::npos) << text;
    EXPECT_EQ(text.find(" - " + std::to_string(i)), std::string::npos) << text;
    EXPECT_EQ(text.find("Email"), std::string::npos) << text;
  }
  EXPECT_EQ(statusTypeFromIndex(7), StatusType::deviceSend);
}
