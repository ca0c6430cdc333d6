/*
 * Checks cost estimates: reading and writing the stored document, the sums over their optional
 * positions, copying with a new status, and the texts of the position editor. Most estimate tests
 * start from one stored document, used either as it is or with single keys broken. Groups of
 * optional positions matter throughout, since the highest possible sum and the chosen sum treat
 * them differently.
 */
#include "packages/kva_repository/models/kva.h"

#include <gtest/gtest.h>

#include "packages/kva_repository/utils/calculate_kva_sum.h"

using namespace korvanto;

namespace {

// optionalPositions is an array of strings, and each string is itself a JSON array forming one
// group. Reading therefore parses twice, and either level can fail.
const char* kKvaDoc = R"({"jobId":"j1","customerId":"c1","jobNumber":"23001","kvaPrice":100,
  "kvaDescription":"Display tauschen",
  "optionalPositions":["[{\"d\":\"Folie\",\"p\":20.0,\"r\":25.0,\"s\":false},{\"d\":\"Glas\",\"p\":35.0,\"r\":null,\"s\":true}]",
                       "[{\"d\":\"Rabatt\",\"p\":-10.0,\"r\":null,\"s\":true}]"],
  "kvaNetto":false,"Status":"KVA angefragt","statusType":1,"declineReason":null,"version":2,
  "date":"2024-03-05T14:07:09.123","$id":"k1"})";

Kva sampleKva() {
  return Kva::fromEntity(KvaEntity::fromJson(Json::parse(kKvaDoc)));
}

}  // namespace

TEST(Kva, StoredDocumentRoundTrips) {
  auto e = KvaEntity::fromJson(Json::parse(kKvaDoc));
  EXPECT_EQ(e.id, "k1");
  EXPECT_EQ(e.statusType, StatusType::kvaAsked);
  ASSERT_EQ(e.optionalPositions.size(), 2u);
  EXPECT_EQ(e.optionalPositions[0][1], (OptionalPosition{"Glas", 35.0, std::nullopt, true}));
  auto expected = Json::parse(kKvaDoc);
  // The id is read from the document but not written back into it.
  expected.erase("$id");
  // The price is read as a double, so the whole number 100 is written as 100.0, and the comparison
  // is by text.
  expected["kvaPrice"] = 100.0;
  EXPECT_EQ(e.toJson().dump(), expected.dump());
  EXPECT_EQ(Kva::fromEntity(e).toEntity(), e);
  EXPECT_EQ(sampleKva().toString(), "Kostenvoranschlag zu Auftrag 23001 über ");
}

TEST(Kva, MissingAndBadKeys) {
  auto doc = Json::parse(kKvaDoc);
  doc.erase("declineReason");
  doc.erase("$id");
  // An empty list is valid and is written back as one; a missing list is an error, as a case below
  // shows.
  doc["optionalPositions"] = Json::array();
  auto e = KvaEntity::fromJson(doc);
  EXPECT_EQ(e.declineReason, std::nullopt);
  EXPECT_EQ(e.id, std::nullopt);
  EXPECT_EQ(e.toJson()["optionalPositions"], Json::array());

  // Each case spoils one key of a complete document. A version of 2.0 is refused although it
  // equals 2, because a whole number is required, and a group entry without its "d" spoils the
  // whole document.
  struct Case {
    const char* key;
    Json value;  // null: the key is removed
  } cases[] = {
      {"jobNumber", nullptr},
      {"Status", nullptr},
      {"statusType", 8},
      {"version", 2.0},
      {"date", "irgendwann"},
      {"kvaNetto", nullptr},
      {"optionalPositions", nullptr},
      {"optionalPositions", Json::array({"kein json"})},
      {"optionalPositions", Json::array({R"([{"p":1}])"})},
  };
  for (const auto& c : cases) {
    auto bad = Json::parse(kKvaDoc);
    if (c.value.is_null())
      bad.erase(c.key);
    else
      bad[c.key] = c.value;
    EXPECT_THROW(KvaEntity::fromJson(bad), TypeError) << c.key << " " << c.value.dump();
  }
}

TEST(Kva, TopSumAndAnsweredSum) {
  // The first group offers 20 and 35, of which topSum counts only the higher: 100 + 35 = 135. The
  // discount does not lower it, while the chosen sum does subtract it: 100 + 35 - 10 = 125.
  auto k = sampleKva();
  // Best per group: 35 and nothing for the discount-only group.
  EXPECT_DOUBLE_EQ(k.topSum(), 135.0);
  // Chosen: Glas 35 and the discount -10.
  EXPECT_DOUBLE_EQ(calculateKvaSum(k), 125.0);
  // Without groups both sums fall back to the plain price.
  k.optionalPositions.clear();
  EXPECT_DOUBLE_EQ(k.topSum(), 100.0);
  EXPECT_DOUBLE_EQ(calculateKvaSum(k), 100.0);
}

TEST(Kva, CopyWithChangesOnlyTheStatus) {
  auto k = sampleKva();
  auto c = k.copyWith({.status = "KVA angenommen", .statusType = StatusType::kvaAccepted});
  EXPECT_EQ(c.status, "KVA angenommen");
  EXPECT_EQ(c.statusType, StatusType::kvaAccepted);
  // Putting the two status fields back and comparing whole objects proves that nothing else
  // changed.
  c.status = k.status;
  c.statusType = k.statusType;
  EXPECT_EQ(c, k);
  EXPECT_EQ(k.copyWith({}), k);
}

TEST(OptionalPosition, EditorTexts) {
  auto o = OptionalPosition::fromJson(Json::parse(R"({"d":"Folie","p":12.5})"));
  EXPECT_FALSE(o.s);
  EXPECT_EQ(o.r, std::nullopt);
  EXPECT_EQ(o.priceText(), "12,50");
  // An absent value gives an empty text, not 0,00, so the editor can tell it from a real zero.
  EXPECT_EQ(o.regularPriceText(), "");
  o.r = 19;
  EXPECT_EQ(o.regularPriceText(), "19,00");

  // Comma and point both work as decimal sign. Text that is no number becomes 0 in the first field
  // but absent in the second: "abc" gives 0, "x" gives no value.
  struct Case {
    const char* price;
    const char* regular;
    double p;
    std::optional<double> r;
  } cases[] = {
      {"12,5", "", 12.5, std::nullopt},
      {"", "20", 0.0, 20.0},
      {"abc", "1.5", 0.0, 1.5},
      {"-3,25", "x", -3.25, std::nullopt},
  };
  for (const auto& c : cases) {
    auto back = OptionalPosition::fromEditorTexts("Folie", c.price, c.regular);
    EXPECT_EQ(back, (OptionalPosition{"Folie", c.p, c.r, false})) << c.price << " / " << c.regular;
  }
}
