#include "packages/device_repository/models/device.h"

#include <gtest/gtest.h>

#include "core/store_context.h"
#include "packages/device_repository/models/manufacturer.h"
#include "packages/device_repository/utils/calculate_job_sum.h"
#include "support/test_env.h"

using namespace korvanto;

namespace {

const char* kDeviceDoc = R"({"group":"Tablet","manufacturer":"Acme","modell":"T 10",
  "errorPrices":["{\"error\":\"e1\",\"repairPrice\":25,\"enabled\":true}","{\"error\":\"e2\",\"repairPrice\":null,\"enabled\":false}"],
  "tags":["Pro","Mini"],"storeID":"s0",
  "$id":"d1","$createdAt":"2024-03-05T14:07:09.123+00:00","$updatedAt":"2024-03-06T08:00:00.000+00:00"})";

using korvanto::test::StoreScope;

DeviceEntity sampleDevice() {
  return DeviceEntity::fromJson(Json::parse(kDeviceDoc));
}

Json withDeviceSystemKeys(Json j) {
  j["$id"] = "d1";
  j["$createdAt"] = "2024-03-05T14:07:09.123+00:00";
  j["$updatedAt"] = "2024-03-06T08:00:00.000+00:00";
  return j;
}

}  // namespace

TEST(Device, StoredDocumentRoundTrips) {
  StoreScope store;
  auto e = sampleDevice();
  ASSERT_TRUE(e.errorPrices);
  EXPECT_EQ((*e.errorPrices)[0], (ErrorPrice{"e1", 25.0, true}));
  EXPECT_EQ(
      e.toJson().dump(),
      R"({"group":"Tablet","manufacturer":"Acme","modell":"T 10",)"
      R"("errorPrices":["{\"error\":\"e1\",\"repairPrice\":25.0,\"enabled\":true}",)"
      R"("{\"error\":\"e2\",\"repairPrice\":null,\"enabled\":false}"],"tags":["Pro","Mini"],"storeID":"s1"})");
  EXPECT_EQ(DeviceEntity::fromJson(withDeviceSystemKeys(e.toJson())), e);
  auto d = Device::fromEntity(e);
  EXPECT_EQ(d.toEntity(), e);
  EXPECT_EQ(d.toString(), "Tablet   Acme T 10");
  EXPECT_EQ(d.tagsAsCommaList(), "Pro, Mini");
}

TEST(Device, PricesWorthNothingAreDropped) {
  auto e = sampleDevice();
  e.errorPrices = std::vector<ErrorPrice>{
      {"a", 0.0, true}, {"b", std::nullopt, true}, {"c", 0.0, false}, {"d", 9.5, true}};
  auto back = DeviceEntity::fromJson(withDeviceSystemKeys(e.toJson()));
  ASSERT_TRUE(back.errorPrices);
  EXPECT_EQ(*back.errorPrices, (std::vector<ErrorPrice>{{"c", 0.0, false}, {"d", 9.5, true}}));
}

TEST(Device, AbsentListsAndTrimmedGroup) {
  auto e = sampleDevice();
  e.errorPrices = std::nullopt;
  e.group = " Handy ";
  e.modell = " X 1 ";
  auto j = e.toJson();
  EXPECT_EQ(j["errorPrices"], Json(nullptr));
  EXPECT_EQ(j["group"], "Handy");
  EXPECT_EQ(j["modell"], " X 1 ");
  j.erase("tags");
  auto back = DeviceEntity::fromJson(withDeviceSystemKeys(j));
  EXPECT_EQ(back.errorPrices, std::nullopt);
  EXPECT_TRUE(back.tags.empty());
  e.errorPrices = std::vector<ErrorPrice>{};
  EXPECT_EQ(DeviceEntity::fromJson(withDeviceSystemKeys(e.toJson())).errorPrices,
            std::vector<ErrorPrice>{});
}

TEST(Device, BadDocumentsFailTheRead) {
  struct Case {
    const char* key;
    Json value;  // null: the key is removed
  } cases[] = {
      {"group", nullptr},
      {"modell", 3},
      {"$id", nullptr},
      {"$createdAt", "bald"},
      {"errorPrices", "text"},
      {"errorPrices", Json::array({Json{{"error", "e1"}, {"enabled", true}}})},
      {"errorPrices", Json::array({R"({"error":"e1","repairPrice":5})"})},
  };
  for (const auto& c : cases) {
    auto doc = Json::parse(kDeviceDoc);
    if (c.value.is_null())
      doc.erase(c.key);
    else
      doc[c.key] = c.value;
    EXPECT_THROW(DeviceEntity::fromJson(doc), TypeError) << c.key << " " << c.value.dump();
  }
}

TEST(ErrorPrice, ReadsTheOlderFormWithAWholeFaultDocument) {
  auto p = ErrorPrice::fromJson(Json::parse(
      R"({"error":"{\"index\":1,\"name\":\"Akku\",\"$id\":\"e7\"}","repairPrice":12,"enabled":true})"));
  EXPECT_EQ(p.error, "e7");
  EXPECT_EQ(p.repairPrice, 12.0);
  // Text that is JSON but no fault document stays the id as it is.
  auto q = ErrorPrice::fromJson(Json::parse(R"({"error":"{\"name\":\"Akku\"}","enabled":false})"));
  EXPECT_EQ(q.error, R"({"name":"Akku"})");
  EXPECT_EQ(q.repairPrice, std::nullopt);
  EXPECT_THROW(ErrorPrice::fromJson(Json::parse(R"({"error":5,"enabled":true})")), TypeError);
  EXPECT_NE((ErrorPrice{"e1", 5.0, true}), (ErrorPrice{"e1", 5.0, false}));
}

TEST(Manufacturer, DocumentAndCopy) {
  auto m =
      Manufacturer::fromJson(Json::parse(R"({"manufacturer":"Acme","imageUrl":"","$id":"m1"})"));
  EXPECT_EQ(m.timesUsed, 0);
  EXPECT_EQ(m.toJson().dump(), R"({"manufacturer":"Acme","imageUrl":null,"timesUsed":0})");
  auto n = m.copyWith({.imageUrl = "https://x/logo.png", .timesUsed = 3});
  EXPECT_EQ(n.toJson().dump(),
            R"({"manufacturer":"Acme","imageUrl":"https://x/logo.png","timesUsed":3})");
  EXPECT_EQ(n.copyWith({}), n);
  EXPECT_EQ(n.copyWith({.imageUrl = ""}).toJson()["imageUrl"], Json(nullptr));
  EXPECT_THROW(Manufacturer::fromJson(Json::parse(R"({"manufacturer":"Acme"})")), TypeError);
}

TEST(CalculateJobSum, AddsTheFirstPricePerFault) {
  auto fault = [](const char* id) {
    Error e;
    e.id = id;
    return e;
  };
  Device d = Device::fromEntity(sampleDevice());
  d.errorPrices = std::vector<ErrorPrice>{
      {"e1", 25.0, true}, {"e1", 99.0, true}, {"e2", std::nullopt, true}, {"e3", 10.5, false}};
  struct Case {
    std::vector<Error> faults;
    double sum;
  } cases[] = {
      {{}, 0.0},
      {{fault("e1")}, 25.0},
      {{fault("e1"), fault("e1")}, 50.0},
      {{fault("e2"), fault("x")}, 0.0},
      {{fault("e3"), fault("e1")}, 35.5},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(calculateJobSum(d, c.faults), c.sum);
  d.errorPrices = std::nullopt;
  EXPECT_DOUBLE_EQ(calculateJobSum(d, {fault("e1")}), 0.0);
}
