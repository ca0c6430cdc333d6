#include <gtest/gtest.h>

#include "functions/shop_fixture.h"

namespace korvanto::test {
namespace {

// Two shops side by side: strangers to shop A must never reach its data through the
// shop data service, whatever store document they name or write.
class StoreRightsTest : public ShopTest {
 protected:
  std::string teamB = backend::uniqueId(), dbB = backend::uniqueId(), storeB;
  std::string deviceA, deviceB;
  std::shared_ptr<backend::EmbeddedBackend> adminB, loner;
  const std::string denied = "Kein Zugriff auf die Daten dieses Shops.";

  std::string device(const std::string& db, const std::string& modell) {
    return server
        ->createDocument(db, ids::devices, "unique()",
                         {{"group", "Smartphone"}, {"manufacturer", "Acme"}, {"modell", modell}},
                         std::nullopt)
        .at("$id")
        .get<std::string>();
  }
  void SetUp() override {
    ShopTest::SetUp();
    server->createTeam(teamB, "Andere Werkstatt");
    server->createDatabase(dbB, "Andere Werkstatt", teamB);
    for (const char* c : ids::shopCollections) server->createCollection(dbB, c, c);
    const std::string team = "team:" + teamB;
    storeB = server
                 ->createDocument(
                     ids::globalDatabase, ids::stores, "unique()",
                     Json{{"storeName", "Andere Werkstatt"},
                          {"teamID", teamB},
                          {"storeSpecificDatabase", dbB}},
                     std::vector<std::string>{"read(\"" + team + "\")", "update(\"" + team + "\")"})
                 .at("$id")
                 .get<std::string>();
    deviceA = device(shopDb, "Geheim A");
    deviceB = device(dbB, "Eigen B");
    adminB = member(teamB, "chef@andere.de", {"owner", "admin"});
    loner = guest();
    server->createUser("allein@example.de", "passwort123", "Ohne Team");
    loner->createEmailPasswordSession("allein@example.de", "passwort123");
  }
  void kiosk(const std::string& store, bool open) {
    server->updateDocument(ids::globalDatabase, ids::stores, store, {{"enableExternalKiosk", open}},
                           std::nullopt);
  }
  Json device(const std::shared_ptr<backend::EmbeddedBackend>& as, const std::string& store,
              const std::string& id) {
    auto execution = backend::Functions(as).createExecution(
        ids::shopDataService,
        Json{{"storeID", store}, {"action", "loadDeviceById"}, {"deviceId", id}}.dump(), false);
    return Json::parse(execution.at("responseBody").get<std::string>());
  }
};

TEST_F(StoreRightsTest, OnlyTheServerCreatesStoreDocuments) {
  for (const auto& client : {user, adminB, loner}) {
    try {
      backend::Databases(client).createDocument(
          ids::globalDatabase, ids::stores, "unique()",
          Json{
              {"teamID", teamId}, {"storeSpecificDatabase", shopDb}, {"enableExternalKiosk", true}},
          std::nullopt);
      ADD_FAILURE() << "store document created";
    } catch (const backend::BackendException& e) {
      EXPECT_EQ(e.code(), 401);
    }
  }
  EXPECT_EQ(server->listDocuments(ids::globalDatabase, ids::stores, {}).total, 2);
}

TEST_F(StoreRightsTest, StrangersGetTheirOwnShopOrARefusalNeverShopA) {
  struct Case {
    std::string who;
    std::shared_ptr<backend::EmbeddedBackend> client;
    std::string store, deviceId;
    bool kioskA;
    std::string modell;  // empty: refused
  };
  for (const auto& c : {
           Case{"Mitglied A", user, storeId, deviceA, false, "Geheim A"},
           Case{"Mitglied A nennt B", user, storeB, deviceA, false, "Geheim A"},
           Case{"Admin B nennt A", adminB, storeId, deviceA, false, ""},
           Case{"Admin B nennt A, Kiosk an", adminB, storeId, deviceA, true, ""},
           Case{"Admin B nennt A", adminB, storeId, deviceB, false, "Eigen B"},
           Case{"ohne Team", loner, storeId, deviceA, false, ""},
           Case{"Gast", guest(), storeId, deviceA, false, ""},
           Case{"Gast, Kiosk an", guest(), storeId, deviceA, true, "Geheim A"},
       }) {
    kiosk(storeId, c.kioskA);
    auto answer = device(c.client, c.store, c.deviceId);
    if (c.modell.empty())
      EXPECT_TRUE(answer.contains("error")) << c.who << ": " << answer.dump();
    else
      EXPECT_EQ(answer["device"]["modell"], c.modell) << c.who << ": " << answer.dump();
  }
}

// Team B may edit its own store document; pointing it at shop A's database or naming
// team A in it gets nobody into shop A.
TEST_F(StoreRightsTest, AStoreDocumentRewrittenByItsTeamProvesNothing) {
  kiosk(storeId, false);
  backend::Databases(adminB).updateDocument(ids::globalDatabase, ids::stores, storeB,
                                            {{"storeSpecificDatabase", shopDb}}, std::nullopt);
  EXPECT_EQ(device(adminB, storeB, deviceA)["error"], denied);
  EXPECT_EQ(device(adminB, storeId, deviceA)["error"], denied);
  // nor does user management write into shop A's branches for team B's admin
  const std::string branchA =
      server
          ->createDocument(shopDb, ids::branches, "unique()",
                           Json{{"name", "Filiale A"}, {"connectedWorkers", Json::array()}},
                           std::nullopt)
          .at("$id")
          .get<std::string>();
  auto reply = Json::parse(
      backend::Functions(adminB)
          .createExecution(ids::userManagementFunction, Json{{"createUser", true},
                                                             {"email", "spion@andere.de"},
                                                             {"password", "passwort123"},
                                                             {"firstName", "Spion"},
                                                             {"branchID", branchA}}
                                                            .dump())
          .at("responseBody")
          .get<std::string>());
  EXPECT_TRUE(reply["error"].is_string()) << reply.dump();
  EXPECT_EQ(server->getDocument(shopDb, ids::branches, branchA, {})["connectedWorkers"],
            Json::array());
  EXPECT_FALSE(server->findUserByEmail("spion@andere.de"));

  backend::Databases(adminB).updateDocument(
      ids::globalDatabase, ids::stores, storeB,
      {{"teamID", teamId}, {"storeSpecificDatabase", shopDb}, {"enableExternalKiosk", true}},
      std::nullopt);
  for (const auto& client : {guest(), loner, adminB})
    EXPECT_EQ(device(client, storeB, deviceA)["error"], denied);
}

}  // namespace
}  // namespace korvanto::test
