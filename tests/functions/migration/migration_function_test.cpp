#include <gtest/gtest.h>

#include "functions/migration_function.h"
#include "functions/shop_fixture.h"
#include "packages/customer_repository/entities/customer_entity.h"
#include "packages/part_repository/models/tax.h"
#include "packages/store_repository/models/store_notice.h"

namespace korvanto::test {
namespace {

using std::chrono::milliseconds;

class Migration : public ShopTest {
 protected:
  // The documents of older versions are what is migrated: a shop from before strict mode.
  void SetUp() override {
    ShopTest::SetUp();
    server->setStrictSchema(false);
  }
  // Starts one category as the dialog does and answers what the error check says.
  Json migrate(const std::shared_ptr<backend::BackendClient>& client, const Json& body,
               std::string* executionId = nullptr) {
    backend::Functions functions(client);
    auto execution =
        frame::runFunctionAsync(functions, ids::migrationFunction, body, milliseconds(10));
    if (executionId) *executionId = execution.at("$id").get<std::string>();
    return check(client, execution.at("$id").get<std::string>());
  }
  Json migrate(const std::string& category) {
    return migrate(user, Json{{"storeSpecificDatabase", shopDb},
                              {"targetVersion", "2.0.x"},
                              {"category", category}});
  }
  Json check(const std::shared_ptr<backend::BackendClient>& client, const std::string& id) {
    auto answer = backend::Functions(client).createExecution(
        ids::migrationFunction, Json{{"checkForErrors", true}, {"executionId", id}}.dump(), false);
    return Json::parse(answer.at("responseBody").get<std::string>());
  }

  Json create(const char* collection, const Json& data) {
    return server->createDocument(shopDb, collection, "unique()", data, std::nullopt);
  }
  Json get(const char* collection, const std::string& id) {
    return server->getDocument(shopDb, collection, id, {});
  }

  // A second provisioned shop with a signed-in member of its own.
  std::shared_ptr<backend::EmbeddedBackend> stranger() {
    const std::string team = backend::uniqueId(), db = backend::uniqueId();
    server->createTeam(team, "Andere Werkstatt");
    server->createDatabase(db, "Andere", team);
    for (const char* c : ids::shopCollections) server->createCollection(db, c, c);
    server->createDocument(ids::globalDatabase, ids::stores, "unique()",
                           Json{{"teamID", team}, {"storeSpecificDatabase", db}},
                           std::vector<std::string>{"read(\"team:" + team + "\")"});
    return member(team, "fremd@example.de");
  }
};

// An older customer document: optional keys missing, another shop's id, a key of its own.
Json olderCustomer() {
  return Json{{"number", "7"},       {"firstName", "Erika"}, {"lastName", "Muster"},
              {"street", "Weg 1"},   {"plz", "10115"},       {"city", "Berlin"},
              {"category", "Kunde"}, {"storeID", "alt"},     {"eigenesFeld", "bleibt"}};
}

TEST_F(Migration, CustomersAreWrittenInTodaysFormAndNothingIsLost) {
  const auto stored = create(ids::customers, olderCustomer());
  const std::string id = stored.at("$id");

  EXPECT_EQ(migrate("Kunden"), Json({{"stderr", ""}}));

  const auto after = get(ids::customers, id);
  const Json expected = CustomerEntity::fromJson(stored).toJson();
  for (const auto& [key, value] : expected.items()) EXPECT_EQ(after.at(key), value) << key;
  EXPECT_EQ(after.at("storeID"), storeId);
  EXPECT_EQ(after.at("eigenesFeld"), "bleibt");

  // A second run finds nothing left to change.
  std::string execution;
  migrate(
      user,
      Json{{"storeSpecificDatabase", shopDb}, {"targetVersion", "2.0.x"}, {"category", "Kunden"}},
      &execution);
  const auto answer = Json::parse(server->getExecution(ids::migrationFunction, execution)
                                      .at("responseBody")
                                      .get<std::string>());
  EXPECT_EQ(answer.at("migrated"), 0);
  EXPECT_EQ(get(ids::customers, id).at("$updatedAt"), after.at("$updatedAt"));
}

TEST_F(Migration, AValueTheRecordCannotPlaceIsKept) {
  const std::string tax = create(ids::taxRates, Json{{"tax", 19}}).at("$id");
  const auto part = [&](const std::string& taxId) {
    return create(ids::parts, Json{{"partNumber", " P1 "},
                                   {"name", "Display"},
                                   {"price", "12,50"},
                                   {"tax", taxId},
                                   {"availableCount", 3},
                                   {"partStatus", 0}})
        .at("$id")
        .get<std::string>();
  };
  const auto known = part(tax), unknown = part("gelöschte-steuer");

  EXPECT_EQ(migrate("Teilen"), Json({{"stderr", ""}}));

  EXPECT_EQ(get(ids::parts, known).at("tax"), tax);
  EXPECT_EQ(get(ids::parts, unknown).at("tax"), "gelöschte-steuer");
  EXPECT_EQ(get(ids::parts, known).at("partNumber"), "P1");
  EXPECT_DOUBLE_EQ(get(ids::parts, known).at("price").get<double>(), 12.5);
}

TEST_F(Migration, FootersBecomeTextsAndTheRestOfTheStoreStays) {
  server->updateDocument(
      ids::globalDatabase, ids::stores, storeId,
      Json{
          {"storeNotices",
           Json::array({Json{{"groups", "a;;b"}, {"message", "Hinweis"}, {"errorBased", false}}})}},
      std::nullopt);
  const auto before = storeDocument();

  EXPECT_EQ(migrate("Fußzeilen"), Json({{"stderr", ""}}));

  const auto after = storeDocument();
  ASSERT_TRUE(after.at("storeNotices").at(0).is_string());
  EXPECT_EQ(StoreNotice::fromJson(json::decodeText(after.at("storeNotices").at(0))).groups,
            (std::vector<std::string>{"a", "b"}));
  for (const char* key : {"storeName", "teamID", "storeSpecificDatabase"})
    EXPECT_EQ(after.at(key), before.at(key)) << key;
}

TEST_F(Migration, AnUnreadableDocumentStopsTheCategoryBeforeAnyWrite) {
  const auto readable = create(ids::customers, olderCustomer());
  const std::string broken = create(ids::customers, Json{{"number", "8"}}).at("$id");

  const auto answer = migrate("Kunden");

  const std::string text = answer.at("stderr");
  EXPECT_NE(text.find(broken), std::string::npos) << text;
  EXPECT_NE(text.find("nichts geändert"), std::string::npos) << text;
  EXPECT_EQ(get(ids::customers, readable.at("$id")), readable);
}

TEST_F(Migration, EveryCategoryOfTheDialogIsKnown) {
  for (const auto& category : migrationCategories())
    EXPECT_EQ(migrate(category), Json({{"stderr", ""}})) << category;
}

TEST_F(Migration, RefusedCallersChangeNothing) {
  const auto stored = create(ids::customers, olderCustomer());
  const auto outsider = stranger();
  struct Case {
    const char* name;
    std::shared_ptr<backend::BackendClient> client;
    Json body;
    const char* text;
  };
  const Json ours{{"storeSpecificDatabase", shopDb}, {"targetVersion", "2.0.x"}};
  for (const auto& c : std::vector<Case>{
           {"member of another shop", outsider,
            Json{{"storeSpecificDatabase", shopDb},
                 {"targetVersion", "2.0.x"},
                 {"category", "Kunden"}},
            "Keine Berechtigung"},
           {"unknown category", user,
            Json{{"storeSpecificDatabase", shopDb},
                 {"targetVersion", "2.0.x"},
                 {"category", "Kunde"}},
            "Unbekannte Kategorie"},
           {"other version", user,
            Json{{"storeSpecificDatabase", shopDb},
                 {"targetVersion", "1.9.x"},
                 {"category", "Kunden"}},
            "Unbekannte Zielversion"},
           {"mistyped field", user,
            Json{{"storeSpecificDatabase", 5}, {"targetVersion", "2.0.x"}, {"category", "Kunden"}},
            "muss ein Text sein"},
       }) {
    SCOPED_TRACE(c.name);
    const std::string text = migrate(c.client, c.body).at("stderr");
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
  }
  EXPECT_EQ(get(ids::customers, stored.at("$id")), stored);

  // Nobody learns about another shop's run, and a guest cannot start one at all.
  std::string ourRun;
  migrate(
      user,
      Json{
          {"storeSpecificDatabase", shopDb}, {"targetVersion", "2.0.x"}, {"category", "Wartungen"}},
      &ourRun);
  EXPECT_NE(check(outsider, ourRun).at("stderr").get<std::string>().find("nicht gefunden"),
            std::string::npos);
  EXPECT_EQ(check(user, ourRun), Json({{"stderr", ""}}));
  EXPECT_THROW(
      backend::Functions(guest()).createExecution(ids::migrationFunction, ours.dump(), true),
      backend::BackendException);
}

}  // namespace
}  // namespace korvanto::test
