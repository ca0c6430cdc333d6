/*
 * Checks what the shop data service answers to members, guests and people of another shop. The
 * fixture fills a shop with two faults, a device, a manufacturer and three statuses; the tests
 * then ask through the device and error repositories, or send a raw body where the exact request
 * or the error text matters. In a raw answer a refusal is the "error" field of the JSON body,
 * while the repository call for an unknown device throws it as FunctionError. The seeds are stored
 * out of order on purpose, so an answer in storage order fails.
 */
#include <gtest/gtest.h>

#include "functions/shop_data_service.h"
#include "functions/shop_fixture.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"

namespace korvanto::test {
namespace {

class ShopDataServiceTest : public ShopTest {
 protected:
  std::string deviceId;
  void SetUp() override {
    // The base goes first: server and shopDb, used right below, are inherited.
    ShopTest::SetUp();
    // Index 2 is stored before index 1, so a listing that does not sort would begin with "Akku".
    for (auto [index, name] : {std::pair{2, "Akku"}, std::pair{1, "Display"}})
      server->createDocument(shopDb, ids::faults, "unique()",
                             {{"index", index}, {"name", name}, {"timesUsed", 0}}, std::nullopt);
    deviceId = server
                   ->createDocument(shopDb, ids::devices, "unique()",
                                    {{"group", "Smartphone"},
                                     {"manufacturer", "Acme"},
                                     {"modell", "One"},
                                     {"errorPrices", nullptr},
                                     {"tags", Json::array()}},
                                    std::nullopt)
                   .at("$id")
                   .get<std::string>();
    server->createDocument(shopDb, ids::manufacturers, "unique()", {{"manufacturer", "Acme"}},
                           std::nullopt);
    // Pairs of index and type. Two statuses share type 6 and the one with index 8 is stored before
    // the one with index 4, so taking the first in storage order would give 8, while the lowest
    // index gives 4.
    for (auto [index, type] : {std::pair{1, 0}, std::pair{8, 6}, std::pair{4, 6}})
      server->createDocument(
          shopDb, ids::statuses, "unique()",
          {{"name", "Status " + std::to_string(index)}, {"index", index}, {"type", type}},
          std::nullopt);
  }
  // The switch is in the store's record in the global database, not in the shop's own database.
  void openKiosk(bool open) {
    server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                           {{"enableExternalKiosk", open}}, std::nullopt);
  }
  // The service's answer to a raw body, called as the given client.
  Json call(const std::shared_ptr<backend::EmbeddedBackend>& as, const Json& body) {
    // Not asynchronous: the answer must be in the execution when the call returns, since its body
    // is parsed at once.
    auto execution =
        backend::Functions(as).createExecution(ids::shopDataService, body.dump(), false);
    return Json::parse(execution.at("responseBody").get<std::string>());
  }
};

// The second argument asks for the faults along with the device. With them an unknown device is
// just left empty and the faults still come; without them the device is the whole answer, so a
// missing one is an error.
TEST_F(ShopDataServiceTest, FaultsAndDeviceForTheJobEditor) {
  AppwriteErrorRepository repo(user);
  auto all = repo.listAllErrors(deviceId, true);
  ASSERT_TRUE(all.errors);
  // The assertions stop the test here, before the elements are read from a list that is empty or
  // too short.
  ASSERT_EQ(all.errors->size(), 2u);
  EXPECT_EQ((*all.errors)[0].name, "Display");  // index order
  ASSERT_TRUE(all.device);
  EXPECT_EQ(all.device->modell, "One");

  auto unknown = repo.listAllErrors("00000000000000000000", true);
  EXPECT_EQ(unknown.errors->size(), 2u);
  EXPECT_FALSE(unknown.device);

  auto single = repo.listAllErrors(deviceId, false);
  EXPECT_FALSE(single.errors);
  EXPECT_EQ(single.device->id, deviceId);
  // Caught by hand because the text is compared as well; ADD_FAILURE reports a call that returns
  // normally.
  try {
    repo.listAllErrors("00000000000000000000", false);
    ADD_FAILURE();
  } catch (const FunctionError& e) {
    EXPECT_STREQ(e.what(), "Gerät nicht gefunden.");
  }
}

TEST_F(ShopDataServiceTest, WholeCatalogueWithTheKioskStatus) {
  auto catalogue = AppwriteDeviceRepository(user).listAllDevicesAndManufacturers();
  ASSERT_EQ(catalogue.devices.size(), 1u);
  EXPECT_EQ(catalogue.devices[0].id, deviceId);
  ASSERT_EQ(catalogue.manufacturers.size(), 1u);
  EXPECT_EQ(catalogue.manufacturers[0].manufacturer, "Acme");
  ASSERT_TRUE(catalogue.kioskStatus);
  EXPECT_EQ(catalogue.kioskStatus->index, 4);  // the first one for jobs from outside
}

// The kiosk's tiles in the order of group, maker and model whatever their case; the
// prices come with the chosen device, not with the whole catalogue.
TEST_F(ShopDataServiceTest, CatalogueSortedWithoutPrices) {
  // A price is stored as JSON text inside the array, hence the dump() below.
  const Json price = ErrorPrice{"f1", 49.5, true}.toJson();
  // Small and capital letters are mixed so that a plain byte comparison fails: it would put "One"
  // before "eins" and "Birne" before "acme".
  for (auto [group, maker, model] :
       {std::tuple{"tablet", "Acme", "Tab"}, std::tuple{"Smartphone", "acme", "Zwei"},
        std::tuple{"Smartphone", "Birne", "a"}, std::tuple{"Smartphone", "Acme", "eins"}})
    server->createDocument(shopDb, ids::devices, "unique()",
                           {{"group", group},
                            {"manufacturer", maker},
                            {"modell", model},
                            {"errorPrices", Json::array({price.dump()})},
                            {"tags", Json::array({"S"})}},
                           std::nullopt);
  auto catalogue = AppwriteDeviceRepository(user).listAllDevicesAndManufacturers();
  std::vector<std::string> order;
  for (const auto& d : catalogue.devices) {
    order.push_back(d.group + "/" + d.manufacturer + "/" + d.modell);
    EXPECT_FALSE(d.errorPrices) << d.modell;
  }
  // "Acme" and "acme" count as the same maker, so the model decides among eins, One and Zwei.
  // "Birne" follows although its model "a" would come first.
  EXPECT_EQ(order, (std::vector<std::string>{"Smartphone/Acme/eins", "Smartphone/Acme/One",
                                             "Smartphone/acme/Zwei", "Smartphone/Birne/a",
                                             "tablet/Acme/Tab"}));
  // The first device is "eins", one of those tagged "S": tags do come with the catalogue.
  EXPECT_EQ(catalogue.devices[0].tags, std::vector<std::string>{"S"});
  const auto chosen = AppwriteErrorRepository(user).listAllErrors(catalogue.devices[0].id, false);
  ASSERT_TRUE(chosen.device && chosen.device->errorPrices);
  EXPECT_EQ(chosen.device->errorPrices->size(), 1u);
}

TEST_F(ShopDataServiceTest, GuestsReadTheCatalogueOnlyWhileTheOnlineKioskIsOn) {
  // The outsider is signed in but belongs to another team, which shows that an account alone opens
  // nothing.
  server->createTeam("other", "Andere Werkstatt");
  auto outsider = member("other", "fremd@example.de");
  const std::string denied = "Kein Zugriff auf die Daten dieses Shops.";
  struct Case {
    std::string who;
    std::shared_ptr<backend::EmbeddedBackend> client;
    bool kioskOpen;
    bool allowed;
  };
  // Guest and outsider depend on the switch, the member does not: it is let in with the kiosk off.
  for (const auto& c :
       {Case{"Gast", guest(), false, false}, Case{"Gast", guest(), true, true},
        Case{"fremder Shop", outsider, false, false}, Case{"fremder Shop", outsider, true, true},
        Case{"Mitglied", user, false, true}}) {
    // Set anew for each case, because the switch keeps the value of the case before.
    openKiosk(c.kioskOpen);
    for (const char* action : {"loadDevices", "loadErrors", "loadDeviceById"}) {
      // One body serves the three actions; the device id is sent along even where the whole
      // catalogue is asked for.
      auto answer =
          call(c.client, {{"storeID", storeId}, {"action", action}, {"deviceId", deviceId}});
      EXPECT_EQ(answer.contains("error"), !c.allowed)
          << c.who << " " << action << " " << c.kioskOpen;
      if (!c.allowed) {
        EXPECT_EQ(answer["error"], denied);
      }
    }
  }

  // a guest takes its transfer file and can delete it; nobody signed in could otherwise
  openKiosk(true);
  StoreContext::set("", storeId);  // the online kiosk knows the store, not its database
  auto g = guest();
  auto catalogue = AppwriteDeviceRepository(g).listAllDevicesAndManufacturers();
  EXPECT_EQ(catalogue.devices.size(), 1u);
  EXPECT_EQ(AppwriteErrorRepository(g).listAllErrors(deviceId, true).errors->size(), 2u);
}

TEST_F(ShopDataServiceTest, BadRequestsAnswerWithAGermanError) {
  struct Case {
    std::string body;
    std::string error;
  };
  // The cases also fix the order of the checks. The body with store "x" lacks an action and is
  // refused for that, not for the unknown store; a missing store is reported only once both fields
  // are there.
  for (const auto& c : {Case{"kein JSON", "Ungültige Anfrage: storeID fehlt."},
                        Case{R"({"action":"loadDevices"})", "Ungültige Anfrage: storeID fehlt."},
                        Case{R"({"storeID":"x"})", "Ungültige Anfrage: action fehlt."},
                        Case{R"({"storeID":"00000000000000000000","action":"loadDevices"})",
                             "Shop nicht gefunden."},
                        Case{R"({"storeID":"STORE","action":"dropDatabase"})",
                             "Unbekannte Aktion \"dropDatabase\"."},
                        Case{R"({"storeID":"STORE","uploadJob":true})",
                             "Kein Zugriff auf die Daten dieses Shops."}}) {
    std::string body = c.body;
    // The real id is known only at run time, so it takes the place of the five letters STORE. The
    // search minds case and does not hit the key "storeID".
    if (auto at = body.find("STORE"); at != std::string::npos) body.replace(at, 5, storeId);
    // a guest: members are served their own shop whatever store the body names
    auto execution = backend::Functions(guest()).createExecution(ids::shopDataService, body, false);
    EXPECT_EQ(Json::parse(execution.at("responseBody").get<std::string>())["error"], c.error)
        << c.body;
  }
}

TEST_F(ShopDataServiceTest, LaterActionsJoinThroughTheActionTable) {
  // The handler returns the database it was given. The body names only the store, so the service
  // must have found the database itself.
  addShopDataAction("probe", ShopDataAccess::team, [](const ShopDataRequest& r) {
    return Json{{"customer", nullptr}, {"db", r.databaseId}};
  });
  // The kiosk is on, which lets a guest read the catalogue; the guest is still refused here
  // because the action is registered for the team.
  openKiosk(true);
  EXPECT_EQ(call(user, {{"storeID", storeId}, {"action", "probe"}})["db"], shopDb);
  EXPECT_EQ(call(guest(), {{"storeID", storeId}, {"action", "probe"}})["error"],
            "Kein Zugriff auf die Daten dieses Shops.");
}

}  // namespace
}  // namespace korvanto::test
