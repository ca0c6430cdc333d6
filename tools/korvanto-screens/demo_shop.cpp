#include "demo_shop.h"

#include <algorithm>
#include <cctype>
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

struct DemoCustomer {
  const char* first;
  const char* last;
  const char* firm;
  const char* street;
  const char* plz;
  // "": the shop's town, the address made of the name, no phone.
  const char* city = "";
  const char* email = "";
  const char* telephone = "";
};
// In the order of demo::Who.
const DemoCustomer kDemoCustomers[] = {
    {"Erika", "Mustermann", "", "Hauptstraße 4", "10115"},
    {"Max", "Schneider", "", "Lindenstraße 21", "10117"},
    {"Sophie", "Wagner", "", "Torstraße 7", "10119"},
    // The longest values a shop's list holds: a firm with its legal form, a double-barrelled
    // name, a street with a letter, a town with its district, a mail address of the firm.
    {"Annemarie", "Krause-Hoffmann", "Bäckerei Schulz GmbH & Co. KG", "Industriestraße 45a",
     "14482", "Potsdam-Babelsberg", "annemarie.krause-hoffmann@baeckerei-schulz.de",
     "0331 70412345"},
    {"Paul", "Fischer", "", "Rosenthaler Straße 33", "10119"},
    {"Anna", "Schmidt", "", "Schönhauser Allee 70", "10437"},
    {"Jonas", "Weber", "", "Invalidenstraße 12", "10115"},
    {"Lea", "Fischer", "", "Brunnenstraße 5", "10119"},
    {"Jürgen", "Größmann", "Autohaus Größmann & Söhne GmbH", "Karl-Liebknecht-Straße 128",
     "14482", "Potsdam-Babelsberg", "j.groessmann@autohaus-groessmann-soehne.de",
     "+49 331 7041234"},
    {"Miriam", "Albrecht", "", "Gartenweg 17", "10407"},
    {"Lukas", "Hartmann", "", "Bernauer Straße 2", "10435"},
};
static_assert(std::size(kDemoCustomers) == static_cast<std::size_t>(demo::Who::count));

}  // namespace

namespace demo {

Customer customer(Who who) {
  const auto i = static_cast<std::size_t>(who);
  const DemoCustomer& d = kDemoCustomers[i];
  Customer c = Customer::empty();
  c.number = std::to_string(23001 + i);
  c.firstName = d.first;
  c.lastName = d.last;
  c.street = d.street;
  c.plz = d.plz;
  c.city = *d.city ? d.city : kCity;
  if (*d.telephone) c.telephone = d.telephone;
  std::string mail = c.firstName + "." + c.lastName;
  for (auto [from, to] : {std::pair{"ü", "ue"}, {"ö", "oe"}, {"ß", "ss"}})
    for (std::size_t at; (at = mail.find(from)) != std::string::npos;)
      mail.replace(at, std::string(from).size(), to);
  for (char& ch : mail) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  c.email = *d.email ? std::string(d.email) : mail + "@example.de";
  c.anrede = i % 2 ? "Herr" : "Frau";
  if (*d.firm) {
    c.firm = d.firm;
    c.category = "Company";
  } else {
    c.category = "Person";
  }
  return c;
}

void fillShop(Store& store) {
  store.storeName = kShopName;
  store.storeNumber = kStoreNumber;
  store.street = kStreet;
  store.plz = kPlz;
  store.city = kCity;
  store.telephoneNumber = kTelephone;
  store.email = kEmail;
  store.url = kUrl;
}

}  // namespace demo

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
  shop.server->createTeam(team, demo::kShopName);
  shop.server->createDatabase(shop.databaseId, demo::kShopName, team);
  for (const char* c : ids::shopCollections) shop.server->createCollection(shop.databaseId, c, c);
  // The staff: the owner signs in, the others are members of the shop's team.
  for (std::size_t i = 0; i < std::size(demo::kStaff); ++i) {
    const demo::Person& p = demo::kStaff[i];
    const std::string name = std::string(p.first) + " " + p.last;
    std::string email = i == 0 ? "inhaber@example.de" : std::string(p.first) + "@example.de";
    for (char& ch : email) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const std::string id = shop.server->createUser(email, "demo-passwort", name);
    shop.server->addMembership(team, id, i == 0 ? std::vector<std::string>{"owner", "admin"}
                                                : std::vector<std::string>{});
  }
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
      {.shopName = demo::kShopName, .ownerEmail = "inhaber@example.de"}, team, shop.databaseId);
  // An address for the letterheads; records of the older form, so the header offers
  // their migration.
  store.update({{"street", demo::kStreet},
                {"plz", demo::kPlz},
                {"city", demo::kCity},
                {"telephoneNumber", demo::kTelephone},
                {"storeNumber", demo::kStoreNumber},
                {"jobNumber", demo::kNextJob},
                {"customerNumber", demo::kNextCustomer},
                {"vendorNumber", demo::kNextVendor},
                {"invoiceNumber", demo::kNextInvoice},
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
