#include "packages/offer_repository/models/offer.h"

#include <gtest/gtest.h>

#include "core/store_context.h"

using namespace korvanto;

namespace {

const char* kOfferDoc =
    R"({"offerName":"Akku-Woche","offerImageID":"f1","line1":"Neuer Akku","line2":"ab 39 €",
  "line3":"nur diese Woche","color1":"ff4042e2","color2":"80ffffff","textColor":"0","available":true,"$id":"o1"})";

}  // namespace

TEST(Offer, StoredDocumentRoundTripsItsColours) {
  StoreContext::set("db", "s1");
  auto e = OfferEntity::fromJson(Json::parse(kOfferDoc));
  EXPECT_EQ(e.color1, 0xFF4042E2u);
  EXPECT_EQ(e.color2, 0x80FFFFFFu);
  EXPECT_EQ(e.textColor, 0u);
  auto expected = Json::parse(kOfferDoc);
  expected.erase("$id");
  expected["storeID"] = "s1";
  EXPECT_EQ(e.toJson().dump(), expected.dump());
  for (std::uint32_t color : {0x0Au, 0x0F00FF00u, 0x01ABCDEFu}) {
    e.textColor = color;
    auto j = e.toJson();
    j["$id"] = "o1";
    EXPECT_EQ(OfferEntity::fromJson(j).textColor, color) << j["textColor"];
  }
  EXPECT_EQ(Offer::fromEntity(e).toEntity(), e);
  StoreContext::clear();
}

TEST(Offer, EveryKeyIsRequired) {
  for (const char* key : {"offerName", "offerImageID", "line1", "line2", "line3", "color1",
                          "color2", "textColor", "available", "$id"}) {
    auto doc = Json::parse(kOfferDoc);
    doc.erase(key);
    EXPECT_THROW(OfferEntity::fromJson(doc), TypeError) << key;
  }
  auto doc = Json::parse(kOfferDoc);
  doc["color2"] = "weiß";
  EXPECT_THROW(OfferEntity::fromJson(doc), TypeError);
}

TEST(Offer, CopyWithReplacesOnlyThePicture) {
  auto o = Offer::fromEntity(OfferEntity::fromJson(Json::parse(kOfferDoc)));
  EXPECT_TRUE(o.hasImage());
  auto without = o.copyWith({.offerImageID = "n"});
  EXPECT_FALSE(without.hasImage());
  without.offerImageID = o.offerImageID;
  EXPECT_EQ(without, o);
  EXPECT_EQ(o.copyWith({}), o);
}
