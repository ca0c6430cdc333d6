#include "packages/partner_repository/models/partner_connection.h"

#include <gtest/gtest.h>

using namespace korvanto;

namespace {

const char* kPartnerDoc =
    R"({"useCase":"lexoffice","userId":"u-1","accessToken":"at","accessDies":"2025-01-02T10:00:00.000Z",
  "refreshToken":"rt","refreshDies":"2025-03-02T10:00:00.000Z","$id":"pc1"})";

}  // namespace

TEST(PartnerConnection, ReadsAndWritesTheDocument) {
  auto e = PartnerConnectionEntity::fromJson(Json::parse(kPartnerDoc));
  EXPECT_EQ(e.configuration, PartnerConfiguration::lexoffice());
  EXPECT_EQ(e.accessDies, DateTime::utc(2025, 1, 2, 10));
  EXPECT_EQ(
      e.toJson().dump(),
      R"({"useCase":"lexoffice","userId":"u-1","accessToken":"at","accessDies":"2025-01-02T10:00:00.000Z",)"
      R"("refreshToken":"rt","refreshDies":"2025-03-02T10:00:00.000Z","id":"pc1"})");
  EXPECT_EQ(PartnerConnection::fromEntity(e).toEntity(), e);
  EXPECT_EQ(PartnerConfiguration::useCases(), std::vector<std::string>{"lexoffice"});
}

TEST(PartnerConnection, DocumentsThatAreNoConnection) {
  auto doc = Json::parse(kPartnerDoc);
  doc.erase("userId");
  EXPECT_EQ(PartnerConnectionEntity::fromJson(doc).userId, "will be added later");

  auto pending = Json::parse(
      R"({"useCase":"lexofficeVerifier","accessToken":"verifier","nonce":"n","$id":"p"})");
  EXPECT_THROW(PartnerConnectionEntity::fromJson(pending), TypeError);

  struct Case {
    const char* key;
    Json value;  // null: the key is removed
  } cases[] = {{"accessDies", ""}, {"refreshDies", "bald"}, {"accessToken", nullptr},
               {"$id", nullptr},   {"useCase", nullptr},    {"useCase", "andere"}};
  for (const auto& c : cases) {
    auto bad = Json::parse(kPartnerDoc);
    if (c.value.is_null())
      bad.erase(c.key);
    else
      bad[c.key] = c.value;
    EXPECT_THROW(PartnerConnectionEntity::fromJson(bad), TypeError) << c.key;
  }
}

TEST(PartnerConnection, CopyWithRenewsTokensOnly) {
  auto c =
      PartnerConnection::fromEntity(PartnerConnectionEntity::fromJson(Json::parse(kPartnerDoc)));
  auto renewed =
      c.copyWith({.accessToken = "at2", .accessDies = DateTime::utc(2025, 1, 3), .id = "pc2"});
  EXPECT_EQ(renewed.accessToken, "at2");
  EXPECT_EQ(renewed.accessDies, DateTime::utc(2025, 1, 3));
  EXPECT_EQ(renewed.refreshToken, "rt");
  EXPECT_EQ(renewed.id, "pc2");
  EXPECT_EQ(renewed.userId, "u-1");
  EXPECT_EQ(c.copyWith({}), c);
}
