#include <gtest/gtest.h>

#include "core/store_context.h"
#include "packages/part_repository/models/individual_part.h"
#include "packages/part_repository/models/part.h"

namespace korvanto {
namespace {

const char* kProduct =
    R"({"devices":["d1","d2"],"partNumber":"P-100","name":"Display","description":"OLED","storage":"A3","ekPrice":40.5,"price":80.0,"quality":"Original","service":false,"enableTime":false,"priceBruttoB2C":119.0,"priiceNettoB2B":95.5,"tax":"t19","useSerial":true,"warnAt":2,"availableCount":5,"partStatus":1,"$id":"p1"})";

const char* kUnit =
    R"({"supplier":"Teilehandel Nord","deliveryNoteNumber":"LS-7","deliveryNoteId":"f9","orderedOn":"2024-03-05T14:07:09.123","deliveredOn":"","used":true,"targetNumber":"1024","targetId":"j1","jobTarget":true,"partInfoId":"p1","short":"abcd1234","$id":"u1"})";

Json withoutId(Json j) {
  j.erase("$id");
  return j;
}

TEST(PartRecord, ProductWrittenBackAsRead) {
  StoreContext::set("db", "s1");
  const Json doc = Json::parse(kProduct);
  const auto e = PartEntity::fromJson(doc, {Tax{7, "t7"}, Tax{19, "t19"}});
  ASSERT_TRUE(e.tax.has_value());
  EXPECT_EQ(e.tax->tax, 19.0);
  EXPECT_EQ(e.partStatus, PartAvailabilityStatus::warning);
  EXPECT_EQ(e.toJson().dump(), withoutId(doc).dump());
  // the screen form carries the same values and returns them unchanged
  EXPECT_EQ(Part::fromEntity(e).toEntity(), e);
  EXPECT_EQ(Part::fromEntity(e).toString(), "P-100   Display");
}

TEST(PartRecord, MissingKeysAndLenientValues) {
  const auto e = PartEntity::fromJson(Json::parse(
      R"({"partNumber":"  X1 ","name":"Akku","price":"12.5","tax":"gone","availableCount":0,"partStatus":2,"$id":"p"})"));
  EXPECT_EQ(e.partNumber, "X1");
  EXPECT_EQ(e.price, 12.5);
  EXPECT_EQ(e.warnAt, 1);
  EXPECT_TRUE(e.useSerial);
  EXPECT_FALSE(e.service);
  EXPECT_FALSE(e.enableTime);
  EXPECT_FALSE(e.tax.has_value());
  EXPECT_EQ(e.unknownTaxId, "gone");  // a rate not loaded is written back as it was
  EXPECT_EQ(e.toJson()["tax"], "gone");
  EXPECT_TRUE(e.devices.empty());
  EXPECT_EQ(e.description, "");
  EXPECT_FALSE(e.ekPrice.has_value());
  // a product stored without price by the product dialog stays readable
  const auto noPrice = PartEntity::fromJson(Json::parse(
      R"({"partNumber":"X","name":"n","price":null,"availableCount":1,"partStatus":0,"$id":"p"})"));
  EXPECT_EQ(noPrice.price, 0.0);
}

TEST(PartRecord, UnreadableProductsFail) {
  const char* bad[] = {
      R"({"name":"n","price":1,"availableCount":1,"partStatus":0,"$id":"p"})",
      R"({"partNumber":"X","name":"n","price":1,"partStatus":0,"$id":"p"})",
      R"({"partNumber":"X","name":"n","price":1,"availableCount":1.0,"partStatus":0,"$id":"p"})",
      R"({"partNumber":"X","name":"n","price":1,"availableCount":1,"partStatus":3,"$id":"p"})",
      R"({"partNumber":"X","name":"n","price":"viel","availableCount":1,"partStatus":0,"$id":"p"})",
      R"({"partNumber":"X","name":"n","price":1,"availableCount":1,"partStatus":0})",
  };
  for (const char* doc : bad)
    EXPECT_THROW(PartEntity::fromJson(Json::parse(doc)), TypeError) << doc;
}

TEST(PartRecord, ServiceWritesFixedStockAndTrimmedNumber) {
  PartEntity e;
  e.partNumber = "  S-1  ";
  e.service = true;
  e.availableCount = 7;
  e.warnAt = 3;
  e.partStatus = PartAvailabilityStatus::warning;
  const Json j = e.toJson();
  EXPECT_EQ(j["partNumber"], "S-1");
  EXPECT_EQ(j["warnAt"], 0);
  EXPECT_EQ(j["availableCount"], 1);
  EXPECT_EQ(j["partStatus"], 0);
  EXPECT_TRUE(j["tax"].is_null());
  EXPECT_TRUE(j["ekPrice"].is_null());
}

TEST(PartRecord, CopyWithReplacesOnlyStockAndTax) {
  const Part p = Part::fromEntity(PartEntity::fromJson(Json::parse(kProduct), {Tax{19, "t19"}}));
  EXPECT_EQ(p.copyWith({}), p);
  EXPECT_EQ(p.copyWith({.tax = std::nullopt}).tax, p.tax);
  const Part c = p.copyWith({.availableCount = 0,
                             .partStatus = PartAvailabilityStatus::notAvailable,
                             .tax = Tax{7, "t7"}});
  EXPECT_EQ(c.availableCount, 0);
  EXPECT_EQ(c.partStatus, PartAvailabilityStatus::notAvailable);
  EXPECT_EQ(c.tax->id, "t7");
  EXPECT_EQ(c.name, p.name);
  EXPECT_NE(c, p);
}

TEST(PartRecord, StockStateFromCount) {
  struct Case {
    long long count, warnAt;
    PartAvailabilityStatus want;
  } cases[] = {{5, 1, PartAvailabilityStatus::available},
               {1, 1, PartAvailabilityStatus::warning},
               {0, 0, PartAvailabilityStatus::notAvailable},
               {-2, 1, PartAvailabilityStatus::notAvailable},
               {2, 3, PartAvailabilityStatus::warning}};
  for (const auto& c : cases)
    EXPECT_EQ(partAvailabilityFor(c.count, c.warnAt), c.want) << c.count << "/" << c.warnAt;
  EXPECT_EQ(indexOf(PartAvailabilityStatus::notAvailable), 2);
  EXPECT_THROW(partAvailabilityStatusAt(-1), TypeError);
}

TEST(TaxRecord, WritesRateAndCurrentStoreWithoutId) {
  StoreContext::set("db", "shop-7");
  EXPECT_EQ((Tax{7, "t7"}).toJson().dump(), R"({"tax":7.0,"storeID":"shop-7"})");
  EXPECT_EQ(Tax::fromJson(Json::parse(R"({"tax":7,"storeID":"x","$id":"t7"})")), (Tax{7.0, "t7"}));
  EXPECT_THROW(Tax::fromJson(Json::parse(R"({"tax":7})")), TypeError);
}

TEST(IndividualPartRecord, WrittenBackAsRead) {
  const Json doc = Json::parse(kUnit);
  const auto e = IndividualPartEntity::fromJson(doc);
  EXPECT_FALSE(e.deliveredOn.has_value());
  EXPECT_EQ(e.shortCode, "abcd1234");
  EXPECT_EQ(e.toJson().dump(), withoutId(doc).dump());
  EXPECT_EQ(IndividualPart::fromEntity(e).id, "u1");
}

TEST(IndividualPartRecord, ShortCodeFromIdWhenNoneStored) {
  // SHA-256("abc") = ba7816bf...
  EXPECT_EQ(shortCodeFor("abc"), "ba7816bf");
  Json doc = Json::parse(kUnit);
  doc["$id"] = "abc";
  for (Json stored : {Json(""), Json(nullptr)}) {
    doc["short"] = stored;
    EXPECT_EQ(IndividualPartEntity::fromJson(doc).shortCode, "ba7816bf");
  }
  doc.erase("short");
  EXPECT_EQ(IndividualPartEntity::fromJson(doc).shortCode, "ba7816bf");

  struct Case {
    const char* text;
    bool isCode;
  } cases[] = {{"ba7816bf", true},
               {"ABCDEFGH", true},
               {"äbcdefgh", true},
               {"ba7816b", false},
               {"65f1c0b2e4a7d9113c5e", false},
               {"", false}};
  for (const auto& c : cases) EXPECT_EQ(isShortCode(c.text), c.isCode) << c.text;
}

TEST(IndividualPartRecord, DatesMustBePresentAndReadable) {
  for (const char* key : {"orderedOn", "deliveredOn"}) {
    Json doc = Json::parse(kUnit);
    doc.erase(key);
    EXPECT_THROW(IndividualPartEntity::fromJson(doc), TypeError) << key;
    doc[key] = "gestern";
    EXPECT_THROW(IndividualPartEntity::fromJson(doc), TypeError) << key;
  }
}

TEST(PartCsv, ProductRows) {
  Part p = Part::fromEntity(PartEntity::fromJson(Json::parse(kProduct), {Tax{19, "t19"}}));
  Part q;
  q.name = "Arbeitszeit";
  q.service = true;
  q.enableTime = true;
  q.priceNettoB2B = 12.5;
  const auto rows = Part::toCsvRows({p, q});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].size(), 13u);
  EXPECT_EQ(rows[0][11], "warenwirtschaft-steuersatz");
  EXPECT_EQ(rows[1], (CsvRow{"d1, d2", "Display", "P-100", "A3", "95,50", "119,00", "Original", "2",
                             "nein", "ja", "nein", "19,00", "p1"}));
  EXPECT_EQ(rows[2],
            (CsvRow{"", "Arbeitszeit", "", "", "12,50", "0,00", "", "1", "ja", "ja", "ja", "", ""}));
  EXPECT_EQ(Part::toCsvRows({}).size(), 1u);
}

TEST(PartCsv, IndividualPartRowsSkipServices) {
  Part product = Part::fromEntity(PartEntity::fromJson(Json::parse(kProduct)));
  Part service = product;
  service.id = "svc";
  service.service = true;
  IndividualPart unit =
      IndividualPart::fromEntity(IndividualPartEntity::fromJson(Json::parse(kUnit)));
  IndividualPart ofService = unit;
  ofService.partInfoId = "svc";
  IndividualPart orphan = unit;
  orphan.partInfoId = "gone";
  orphan.jobTarget = std::nullopt;
  orphan.used = false;

  const auto rows = IndividualPart::toCsvRows({unit, ofService, orphan}, {product, service});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].front(), "warenwirtschaft-einzelteile-lieferant");
  EXPECT_EQ(rows[1], (CsvRow{"Teilehandel Nord", "LS-7", "f9", "05.03.2024", "", "ja", "1024", "j1",
                             "ja", "P-100", "p1", "abcd1234", "u1"}));
  EXPECT_EQ(rows[2][5], "nein");
  EXPECT_EQ(rows[2][8], "");
  EXPECT_EQ(rows[2][9], "");
}

}  // namespace
}  // namespace korvanto
