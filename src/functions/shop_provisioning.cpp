#include "functions/shop_provisioning.h"

#include <algorithm>
#include <set>
#include <vector>

#include "core/record_json.h"
#include "functions/schema.h"
#include "functions/shop_defaults.h"
#include "functions/shop_templates.h"
#include "packages/repository_frame/repository_frame.h"
#include "platform/backend/embedded/embedded_backend.h"

namespace korvanto::provisioning {
namespace {

std::string provisioningTrimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// Characters, not bytes: "Passwört" has eight.
std::size_t provisioningCodePoints(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

Json storeDocument(const ShopSetup& setup, const std::string& teamId,
                   const std::string& databaseId) {
  return Json{{"storeName", setup.shopName},
              {"street", ""},
              {"plz", ""},
              {"city", ""},
              {"telephoneNumber", ""},
              {"email", setup.ownerEmail},
              {"appColor", "Color.fromARGB(255, 64, 66, 226)"},
              {"secondaryColor", "Color.fromARGB(255, 231, 58, 96)"},
              {"teamID", teamId},
              {"storeSpecificDatabase", databaseId},
              {"storeNumber", 1},
              // No kiosk PIN yet: an empty one never unlocks the kiosk, and starting it
              // asks for one first.
              {"addCustomerPin", ""},
              {"userProfilePics", Json::array()},
              {"jobNumber", 120000},
              {"customerNumber", 23000},
              {"deliveryNumber", 69999},
              {"invoiceNumber", 1200000},
              // A new shop holds no records of the old form: no migration to offer.
              {"2Ready", true}};
}

std::vector<std::string> storePermissions(const std::string& teamId) {
  const std::string team = "team:" + teamId;
  return {"read(\"" + team + "\")", "update(\"" + team + "\")"};
}

Json appVersionDocument() {
  return Json{{"version", "2.0.10"}, {"buildNumber", 0}, {"mac", false},
              {"windows", false},    {"ios", false},     {"android", false}};
}

namespace {

// The collection's indexes in the folder, made now instead of at a screen's first read.
void provisioningIndexes(backend::EmbeddedBackend& server, const std::string& db,
                         const schema::Collection& c) {
  std::vector<std::string> attributes;
  for (const auto& index : c.indexes)
    if (index.type != "fulltext")
      attributes.insert(attributes.end(), index.attributes.begin(), index.attributes.end());
  if (!attributes.empty()) server.prepareIndexes(db, c.id, attributes);
  for (const auto& index : c.indexes)
    if (index.type == "key" && index.attributes.size() == 2)
      server.prepareOrderIndex(db, c.id, index.attributes);
}

// The kept lists of one collection of a shop database, as the backend takes them.
std::vector<backend::KeptList> provisioningKeptLists(const std::string& collection) {
  std::vector<backend::KeptList> out;
  for (const auto& l : schema::shopKeptLists())
    if (l.collection == collection) out.push_back({l.order, l.filterSets});
  return out;
}

void provisioningDatabase(backend::EmbeddedBackend& server, const schema::Database& database) {
  server.createDatabase(database.id, database.name, "");
  for (const auto& c : database.collections) {
    server.createCollection(database.id, c.id, c.name, c.permissions);
    server.setCollectionAttributes(database.id, c.id, c.attributes);
    provisioningIndexes(server, database.id, c);
  }
}

void provisioningSharedDatabases(backend::EmbeddedBackend& server) {
  if (!server.databaseExists(ids::globalDatabase))
    provisioningDatabase(server, schema::globalDatabase());
  if (!server.databaseExists(ids::templateDatabase)) {
    provisioningDatabase(server, schema::templateDatabase());
    server.createDocument(ids::templateDatabase, ids::appVersions, ids::appVersionDocument,
                          appVersionDocument(), std::nullopt);
  }
}

}  // namespace

ShopSetup normalisedSetup(const ShopSetup& setup) {
  ShopSetup s = setup;
  s.shopName = provisioningTrimmed(s.shopName);
  s.ownerEmail = provisioningTrimmed(s.ownerEmail);
  s.ownerName = provisioningTrimmed(s.ownerName);
  if (s.ownerName.empty()) s.ownerName = "Inhaber";
  return s;
}

std::optional<Json> existingShop(backend::EmbeddedBackend& server) {
  if (!server.databaseExists(ids::globalDatabase)) return std::nullopt;
  auto list = server.listDocuments(ids::globalDatabase, ids::stores, {backend::Query::limit(1)});
  if (list.documents.empty()) return std::nullopt;
  return list.documents.front();
}

void checkPassword(const std::string& password) {
  if (provisioningCodePoints(password) < kMinPasswordLength)
    throw SetupError(SetupProblem::shortPassword,
                     "Das Passwort muss mindestens 8 Zeichen lang sein.");
}

bool plausibleEmail(const std::string& e) {
  auto at = e.find('@');
  return at != std::string::npos && at > 0 && e.find('.', at) != std::string::npos &&
         e.find_first_of(" \t\r\n") == std::string::npos && e.back() != '.';
}

void checkShopSetup(backend::EmbeddedBackend& server, const ShopSetup& given) {
  const ShopSetup setup = normalisedSetup(given);
  if (auto store = existingShop(server))
    throw SetupError(SetupProblem::shopExists, "Es besteht bereits ein Shop (\"" +
                                                   store->value("storeName", std::string()) +
                                                   "\"). Es wurde nichts geändert.");
  if (setup.shopName.empty())
    throw SetupError(SetupProblem::missingShopName, "Bitte einen Namen für den Shop eingeben.");
  if (!plausibleEmail(setup.ownerEmail))
    throw SetupError(SetupProblem::invalidEmail, "Bitte eine gültige E-Mail-Adresse eingeben.");
  if (server.findUserByEmail(setup.ownerEmail))
    throw SetupError(SetupProblem::accountExists,
                     "Ein Konto mit dieser E-Mail-Adresse besteht bereits.");
}

void provisionShop(backend::EmbeddedBackend& server, const ShopSetup& given) {
  const ShopSetup setup = normalisedSetup(given);
  checkPassword(setup.password);
  // Checked again inside the transaction: another program may have made a shop meanwhile.
  server.exclusive([&] {
    checkShopSetup(server, setup);
    const std::string teamId = backend::uniqueId(), shopDb = backend::uniqueId();
    server.createTeam(teamId, setup.shopName);
    const std::string userId = server.createUser(setup.ownerEmail, setup.password, setup.ownerName);
    server.addMembership(teamId, userId, {"owner", "admin"});
    provisioningSharedDatabases(server);
    // Files belong to the shop's team: an account of another team or of none can neither
    // read nor change them, nor hear of them through realtime.
    const std::string team = "team:" + teamId;
    for (const auto& bucket : schema::buckets())
      server.createBucket(bucket.id, bucket.id, schema::teamPermissions(teamId));
    server.createDatabase(shopDb, setup.shopName, teamId);
    for (const auto& c : schema::shopCollections()) {
      server.createCollection(shopDb, c.id, c.name);
      server.setCollectionAttributes(shopDb, c.id, c.attributes);
      provisioningIndexes(server, shopDb, c);
      if (const auto kept = provisioningKeptLists(c.id); !kept.empty())
        server.prepareKeptTotals(shopDb, c.id, kept);
    }
    server.setStrictSchema(kStrictSchema);
    installMissingTemplates(server);
    const Json store =
        server.createDocument(ids::globalDatabase, ids::stores, "unique()",
                              storeDocument(setup, teamId, shopDb), storePermissions(teamId));
    // Statuses, handling types and tax rates: a new shop takes in its first job at once.
    seedMissingDefaults(
        store.value("$id", std::string()), [](const std::string&) { return true; },
        [&](const std::string& c, const Json& data) {
          server.createDocument(shopDb, c, "unique()", data, std::nullopt);
        });
  });
}

namespace {

// Documents written before "numberValue" existed get their numeric copy. Each write costs
// about a third of a millisecond, so a shop of an older version with very many documents
// is filled in short steps of their own transaction, after the program has started (the
// check finds their numbers by text ranges meanwhile). Those with letters in their number
// stay without one and are passed over by the paging.
constexpr long long kNumberValueStep = 200;

// One step of one collection: at most kNumberValueStep documents after `after`. Gives the
// number of documents looked at.
long long fillNumberValueStep(backend::EmbeddedBackend& server, const std::string& db,
                              const char* collection, std::string& after) {
  namespace Query = backend::Query;
  long long seen = 0;
  server.exclusive([&] {
    std::vector<std::string> q{Query::isNull("numberValue"), Query::isNotNull("number"),
                               Query::limit(kNumberValueStep)};
    if (!after.empty()) q.push_back(Query::cursorAfter(after));
    const auto page = server.listDocuments(db, collection, q).documents;
    for (const auto& d : page) {
      const std::string id = d.value("$id", std::string());
      const Json value = json::numberValue(d.value("number", std::string()));
      if (!value.is_null())
        server.updateDocument(db, collection, id, Json{{"numberValue", value}}, std::nullopt);
    }
    seen = static_cast<long long>(page.size());
    if (!page.empty()) after = page.back().value("$id", std::string());
  });
  return seen;
}

}  // namespace

long long fillNumberValues(backend::EmbeddedBackend& server, const std::string& db,
                           const std::function<bool()>& stop) {
  long long seen = 0;
  for (const char* c : {ids::customers, ids::jobs, ids::invoices}) {
    std::string after;
    try {
      for (;;) {
        if (stop && stop()) return seen;
        const long long n = fillNumberValueStep(server, db, c, after);
        seen += n;
        if (n < kNumberValueStep) break;
      }
    } catch (const backend::BackendException& e) {
      if (e.code() != 404) throw;  // a collection this folder does not have
    }
  }
  return seen;
}

long long fillAllNumberValues(backend::EmbeddedBackend& server,
                              const std::function<bool()>& stop) {
  long long seen = 0;
  for (const auto& db : server.databaseIds())
    if (db != ids::globalDatabase && db != ids::templateDatabase)
      seen += fillNumberValues(server, db, stop);
  return seen;
}

void describeCollections(backend::EmbeddedBackend& server) {
  server.exclusive([&] {
    for (const auto& db : server.databaseIds()) {
      std::vector<const schema::Collection*> described;
      if (db == ids::globalDatabase || db == ids::templateDatabase) {
        for (const auto& c :
             (db == ids::globalDatabase ? schema::globalDatabase() : schema::templateDatabase())
                 .collections)
          described.push_back(&c);
      } else {
        for (const auto& c : schema::shopCollections()) described.push_back(&c);
      }
      for (const auto* c : described) {
        try {
          if (server.collectionAttributes(db, c->id) != c->attributes)
            server.setCollectionAttributes(db, c->id, c->attributes);
          provisioningIndexes(server, db, *c);  // a shop of an older version gets them once
        } catch (const backend::BackendException& e) {
          if (e.code() != 404) throw;  // a collection this folder does not have
        }
      }
    }
  });
}

long long prepareKeptLists(backend::EmbeddedBackend& server,
                           const std::function<void(long long done, long long total)>& progress) {
  struct Pending {
    std::string db, collection;
    std::vector<backend::KeptList> lists;
  };
  // what is missing first, so that the progress covers all of it
  std::vector<Pending> pending;
  long long total = 0;
  std::set<std::string> collections;
  for (const auto& l : schema::shopKeptLists()) collections.insert(l.collection);
  for (const auto& db : server.databaseIds()) {
    if (db == ids::globalDatabase || db == ids::templateDatabase) continue;
    for (const auto& collection : collections) {
      Pending p{db, collection, provisioningKeptLists(collection)};
      try {
        total += server.keptTotalsToMake(db, collection, p.lists);
      } catch (const backend::BackendException& e) {
        if (e.code() != 404) throw;  // a collection this folder does not have
        continue;
      }
      pending.push_back(std::move(p));
    }
  }
  long long done = 0;
  for (const auto& p : pending) {
    long long read = 0;
    server.prepareKeptTotals(p.db, p.collection, p.lists, [&](long long n, long long) {
      read = n;
      if (progress && total > 0) progress(done + n, total);
    });
    done += read;
  }
  return done;
}

void makeStrict(backend::EmbeddedBackend& server) {
  describeCollections(server);
  server.setStrictSchema(kStrictSchema);
}

}  // namespace korvanto::provisioning
