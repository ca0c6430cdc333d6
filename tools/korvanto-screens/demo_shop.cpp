#include "demo_shop.h"

#include <algorithm>
#include <random>
#include <vector>

#include "core/store_context.h"
#include "functions/server_functions.h"
#include "functions/shop_provisioning.h"
#include "packages/repository_frame/repository_frame.h"

namespace korvanto::screens {
namespace {

// What a shop writes down when a device comes in.
const char* const kConditions[] = {
    "Neuwertig",
    "Originalverpackt",
    "Leichte Gebrauchsspuren",
    "Starke Gebrauchsspuren",
    "Kratzer am Display",
    "Kratzer am Gehäuse",
    "Displaybruch",
    "Display mit Flecken",
    "Pixelfehler",
    "Rückseite gesprungen",
    "Kameraglas gesprungen",
    "Rahmen eingedellt",
    "Gehäuse verbogen",
    "Wasserschaden",
    "Sturzschaden",
    "Akku aufgebläht",
    "Ladebuchse locker",
    "Lautsprecher kratzt",
    "Mikrofon ohne Funktion",
    "Tasten ohne Funktion",
    "Touch reagiert verzögert",
    "Gerät startet nicht",
    "Gerät mit Konto gesperrt",
    "Ohne SIM-Schublade",
    "Ohne Zubehör",
    "Verschmutzt",
    "Aufkleber auf der Rückseite",
    "Lackschäden",
    "Vibrationsmotor defekt",
    "Gehäuse an mehreren Stellen eingedellt, Rückseite gesprungen, Kameraglas gesplittert "
    "und Display mit Flecken am oberen Rand",
};
const char* const kPlaces[] = {"links oben", "rechts unten", "an der Kante", "mittig"};

}  // namespace

std::string DemoShop::create(const char* collection, const Json& data) const {
  return server->createDocument(databaseId, collection, "unique()", data, std::nullopt)
      .at("$id")
      .get<std::string>();
}

DemoShop makeDemoShop(const std::string& folder, unsigned seed) {
  DemoShop shop;
  shop.server = backend::EmbeddedBackend::open(folder, {false})->elevated();
  const std::string team = backend::uniqueId();
  shop.databaseId = backend::uniqueId();
  shop.storeId = backend::uniqueId();
  shop.server->createTeam(team, "Werkstatt Demo");
  shop.server->createDatabase(shop.databaseId, "Werkstatt Demo", team);
  for (const char* c : ids::shopCollections) shop.server->createCollection(shop.databaseId, c, c);
  const std::string userId =
      shop.server->createUser("inhaber@example.de", "demo-passwort", "Erika Muster");
  shop.server->addMembership(team, userId, {"owner", "admin"});
  shop.owner = backend::EmbeddedBackend::open(folder, {false});
  shop.owner->createEmailPasswordSession("inhaber@example.de", "demo-passwort");
  shop.guest = backend::EmbeddedBackend::open(folder, {false});
  StoreContext::set(shop.databaseId, shop.storeId);
  registerServerFunctions();

  // The store document every page reads (name, address, colours, counters) and the
  // published version.
  auto& server = *shop.server;
  server.createDatabase(ids::globalDatabase, "global", "");
  server.createCollection(ids::globalDatabase, ids::stores, "stores");
  Json store = provisioning::storeDocument(
      {.shopName = "Werkstatt Demo", .ownerEmail = "inhaber@example.de"}, team, shop.databaseId);
  // An address for the letterheads; records of the older form, so the header offers
  // their migration.
  store.update({{"street", "Hauptstraße 12"},
                {"plz", "10115"},
                {"city", "Berlin"},
                {"telephoneNumber", "030 1234567"},
                {"2Ready", false}});
  server.createDocument(ids::globalDatabase, ids::stores, shop.storeId, store,
                        provisioning::storePermissions(team));
  server.createDatabase(ids::templateDatabase, "templates", "");
  server.createCollection(ids::templateDatabase, ids::appVersions, "appVersion", {"read(\"any\")"});
  // A released version for Windows, as a shop's server offers it.
  Json version = provisioning::appVersionDocument();
  version.update(Json{{"buildNumber", 202411030}, {"windows", true}});
  server.createDocument(ids::templateDatabase, ids::appVersions, ids::appVersionDocument, version,
                        std::nullopt);

  // The catalogue in steps of ten, then one scratch per place in a seeded order: drawing
  // places at random repeated entries in the list.
  std::mt19937 random(seed);
  std::vector<std::string> names(std::begin(kConditions), std::end(kConditions));
  std::vector<std::string> scratches;
  for (const char* place : kPlaces) scratches.push_back(std::string("Kratzer ") + place);
  std::shuffle(scratches.begin(), scratches.end(), random);
  names.insert(names.end(), scratches.begin(), scratches.end());
  long long index = 10;
  for (const auto& name : names) {
    shop.create(ids::conditions, Json{{"index", index}, {"name", name}, {"storeID", shop.storeId}});
    index += 10;
  }
  return shop;
}

}  // namespace korvanto::screens
