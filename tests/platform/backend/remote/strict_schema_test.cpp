// Strict mode: a written document is checked against its collection's attributes with
// the server's codes and messages, on the embedded client and through the loopback server
// alike; a folder that is not strict keeps taking what it always took.
#include <gtest/gtest.h>

#include "functions/shop_provisioning.h"
#include "platform/backend/remote/remote_fixture.h"

namespace korvanto::test {
namespace {

using backend::Attribute;
using backend::AttributeType;

constexpr const char* kChecked = "pruefung";

class StrictSchema : public BothBackends {
 protected:
  void SetUp() override {
    BothBackends::SetUp();
    server->createCollection(shopDb, kChecked, "pruefung");
    Attribute name{"name", AttributeType::string, 5};
    name.required = true;
    Attribute kind{"art", AttributeType::string, 20};
    kind.elements = {"Handy", "Tablet"};
    Attribute count{"anzahl", AttributeType::integer};
    count.min = 0;
    count.max = 10;
    Attribute price{"preis", AttributeType::floating};
    Attribute done{"fertig", AttributeType::boolean};
    Attribute tags{"tags", AttributeType::string, 3};
    tags.array = true;
    server->setCollectionAttributes(shopDb, kChecked, {name, kind, count, price, done, tags});
  }
  Json write(const Json& data) {
    return backend::Databases(client).createDocument(shopDb, kChecked, "unique()", data);
  }
};

TEST_P(StrictSchema, RefusesWhatTheServerRefusesWithItsMessages) {
  EXPECT_TRUE(server->strictSchema());
  const std::string fine = write(Json{{"name", "Gerät"},
                                      {"art", "Handy"},
                                      {"anzahl", 10},
                                      {"preis", 2},
                                      {"fertig", false},
                                      {"tags", {"a", "bcd"}}})
                               .at("$id");
  write(Json{{"name", "ok"}, {"tags", Json::array()}, {"preis", nullptr}});
  const std::string prefix = "Invalid document structure: ";
  struct Case {
    Json data;
    std::string message;
  } cases[] = {
      {{{"name", "a"}, {"extra", 1}}, "Unknown attribute: \"extra\""},
      {{{"anzahl", 1}}, "Missing required attribute \"name\""},
      {{{"name", nullptr}}, "Missing required attribute \"name\""},
      {{{"name", "zu lang"}},
       "Attribute \"name\" has invalid type. Value must be a valid string and no longer than 5 "
       "chars"},
      {{{"name", 5}},
       "Attribute \"name\" has invalid type. Value must be a valid string and no longer than 5 "
       "chars"},
      {{{"name", "a"}, {"anzahl", "3"}},
       "Attribute \"anzahl\" has invalid format. Value must be a valid integer"},
      {{{"name", "a"}, {"anzahl", 11}},
       "Attribute \"anzahl\" has invalid format. Value must be a valid range between 0 and 10"},
      {{{"name", "a"}, {"preis", "1,50"}},
       "Attribute \"preis\" has invalid type. Value must be a valid float"},
      {{{"name", "a"}, {"fertig", "ja"}},
       "Attribute \"fertig\" has invalid type. Value must be a valid boolean"},
      {{{"name", "a"}, {"art", "Laptop"}},
       "Attribute \"art\" has invalid format. Value must be one of (Handy, Tablet)"},
      {{{"name", "a"}, {"tags", "abc"}}, "Attribute \"tags\" must be an array"},
      {{{"name", "a"}, {"tags", {"ab", "abcd"}}},
       "Attribute \"tags['1']\" has invalid type. Value must be a valid string and no longer than "
       "3 chars"},
  };
  for (const auto& c : cases) {
    const auto e = failureOf([&] { write(c.data); });
    ASSERT_TRUE(e) << c.data.dump();
    EXPECT_EQ(e->code(), 400);
    EXPECT_EQ(e->type(), "document_invalid_structure");
    EXPECT_EQ(e->message(), prefix + c.message) << c.data.dump();
  }
  // a change checks the keys it gives
  const auto e = failureOf([&] {
    backend::Databases(client).updateDocument(shopDb, kChecked, fine, Json{{"neu", 1}});
  });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->message(), prefix + "Unknown attribute: \"neu\"");
  EXPECT_EQ(backend::Databases(client)
                .updateDocument(shopDb, kChecked, fine, Json{{"anzahl", 0}})
                .at("anzahl"),
            0);
  EXPECT_EQ(server->listDocuments(shopDb, kChecked, {}).total, 2);
}

TEST_P(StrictSchema, TheRefusalNamesCollectionAndAttributeForTheDeveloper) {
  const auto e = failureOf([&] { write(Json{{"name", "a"}, {"notiz", "x"}}); });
  ASSERT_TRUE(e);
  if (GetParam() == BackendKind::embedded) {
    EXPECT_NE(std::string(e->what()).find("collection \"pruefung\""), std::string::npos)
        << e->what();
    EXPECT_NE(std::string(e->what()).find("attribute \"notiz\""), std::string::npos);
  }
}

TEST_P(StrictSchema, AFolderMadeBeforeStrictModeKeepsItsWays) {
  server->setStrictSchema(false);
  EXPECT_NO_THROW(write(Json{{"name", "viel zu lang"}, {"eigenes", true}}));
  server->setStrictSchema(true);
}

INSTANTIATE_TEST_SUITE_P(Backends, StrictSchema,
                         ::testing::Values(BackendKind::embedded, BackendKind::remote),
                         backendKindName);

// What the repositories and functions actually send: a shop provisioned as the program
// does is strict, and every collection carries the attributes of the description.
TEST(StrictShops, ProvisioningDescribesEveryCollectionAndTurnsStrictModeOn) {
  TempDir dir;
  auto server = backend::EmbeddedBackend::open(dir.path(), {false})->elevated();
  provisioning::provisionShop(*server, {"Werkstatt", "chef@example.de", "Chef", "passwort123"});
  EXPECT_TRUE(server->strictSchema());
  const std::string shopDb =
      provisioning::existingShop(*server)->at("storeSpecificDatabase").get<std::string>();
  for (const auto& c : schema::shopCollections())
    EXPECT_EQ(server->collectionAttributes(shopDb, c.id), c.attributes) << c.name;
  for (const auto& c : schema::globalDatabase().collections)
    EXPECT_EQ(server->collectionAttributes(ids::globalDatabase, c.id), c.attributes) << c.name;
  const auto e = failureOf([&] {
    server->createDocument(shopDb, ids::invoices, "unique()",
                           Json{{"customerSummary", "Erika Muster"}, {"kundenText", "x"}},
                           std::nullopt);
  });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->message(), "Invalid document structure: Unknown attribute: \"kundenText\"");
}

}  // namespace
}  // namespace korvanto::test
