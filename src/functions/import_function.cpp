#include "functions/import_function.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QString>

#include "core/date_time.h"
#include "core/logger.h"
#include "core/record_json.h"
#include "functions/shop_data_service.h"
#include "packages/condition_repository/entities/condition_entity.h"
#include "packages/customer_repository/entities/customer_entity.h"
#include "packages/device_repository/entities/device_entity.h"
#include "packages/error_repository/entities/error_entity.h"
#include "packages/file_handling_repository/appwrite_file_handling_repository.h"
#include "packages/file_handling_repository/file_handling_repo.h"
#include "packages/invoice_repository/entities/invoice_entity.h"
#include "packages/invoice_repository/models/invoice_payment.h"
#include "packages/job_repository/entities/job_entity.h"
#include "packages/kva_repository/entities/kva_entity.h"
#include "packages/loaner_repository/entities/loaner_entity.h"
#include "packages/maintenance_repository/entities/maintenance_entity.h"
#include "packages/part_repository/entities/individual_part_entity.h"
#include "packages/part_repository/entities/part_entity.h"
#include "packages/part_repository/models/part_availability_status.h"
#include "packages/process_repository/entities/process_entity.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/status_repository/entities/status_entity.h"
#include "packages/storage_place_repository/entities/storage_place_entity.h"
#include "packages/store_repository/entities/store_entity.h"

namespace korvanto {
namespace kvx_import {

namespace Query = backend::Query;

// A refusal or a fault of the file: its text becomes the import's "errors".
struct Failure {
  std::string text;
};

const char* const kNoAccess = "Kein Zugriff auf die Daten dieses Shops.";
const char* const kNotSignedIn = "Keine Berechtigung: nicht angemeldet.";

// The settings a backup carries: the keys of the store's backup form, nothing that binds
// the store to its team, database, counters or account.
const std::vector<std::string>& settingsKeys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> out;
    const Json backupForm = StoreEntity{}.toJson(/*obfuscate=*/true);
    for (const auto& [key, value] : backupForm.items()) out.push_back(key);
    return out;
  }();
  return keys;
}

// Collections a CSV file can fill; their documents carry the shop's "storeID".
const std::set<std::string> kCsvKeys = {"customers", "devices",       "errors",    "processes",
                                        "status",    "storagePlaces", "conditions"};

// Two imports never interleave: an overwrite reads, deletes and writes whole collections.
std::mutex& importMutex() {
  static std::mutex m;
  return m;
}

std::string textOf(const Json& doc, const char* key) {
  auto it = doc.find(key);
  return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
}

struct Request {
  std::string targetDatabase, storeId, kvxId;
  bool useTemplate = false, overwrite = false, deleteFile = false;
};

Request readRequest(const Json& body) {
  if (!body.is_object()) throw Failure{"Ungültige Anfrage."};
  auto text = [&](const char* key) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_string() || it->get<std::string>().empty())
      throw Failure{std::string("Ungültige Anfrage: „") + key + "“ fehlt."};
    return it->get<std::string>();
  };
  auto flag = [&](const char* key) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) return false;
    if (!it->is_boolean())
      throw Failure{std::string("Ungültige Anfrage: „") + key + "“ muss wahr oder falsch sein."};
    return it->get<bool>();
  };
  Request r;
  r.targetDatabase = text("targetDatabase");
  r.storeId = text("storeID");
  r.kvxId = text("kvxID");
  r.useTemplate = flag("useTemplate");
  r.overwrite = flag("overwrite");
  r.deleteFile = flag("deleteFile");
  return r;
}

struct Shop {
  std::string storeId, teamId, databaseId;
  Json store;
};

// The caller's own shop, which the request must name with its store and its database.
Shop shopOf(const backend::FunctionCall& call, const Request& r) {
  if (call.caller.userId.empty()) throw Failure{kNotSignedIn};
  backend::BackendClient& server = *call.server;
  Json store;
  try {
    store = server.getDocument(ids::globalDatabase, ids::stores, r.storeId, {});
  } catch (const backend::BackendException& e) {
    if (e.code() == 404 || e.code() == 400) throw Failure{kNoAccess};
    throw;
  }
  Shop shop{textOf(store, "$id"), textOf(store, "teamID"), textOf(store, "storeSpecificDatabase"),
            store};
  const auto& teams = call.caller.teamIds;
  const bool member =
      !shop.teamId.empty() && std::find(teams.begin(), teams.end(), shop.teamId) != teams.end();
  if (!member || shop.databaseId.empty() || shop.databaseId != r.targetDatabase ||
      !provisionedStore(server, store))
    throw Failure{kNoAccess};
  return shop;
}

// Template files are the ones a catalogue package of the template database names.
bool isTemplateFile(backend::BackendClient& server, const std::string& fileId) {
  for (const char* collection : {ids::deviceCategories, ids::faultCategories}) {
    try {
      auto found = server.listDocuments(ids::templateDatabase, collection,
                                        {Query::limit(1), Query::equal("kvxId", fileId)});
      if (!found.documents.empty()) return true;
    } catch (const backend::BackendException& e) {
      if (e.code() != 404) throw;  // no template database: no templates
    }
  }
  return false;
}

Json readPayload(backend::BackendClient& server, const Request& r) {
  const char* missing =
      r.useTemplate ? "Die Vorlage wurde nicht gefunden." : "Die Importdatei wurde nicht gefunden.";
  if (r.useTemplate && !isTemplateFile(server, r.kvxId)) throw Failure{missing};
  std::string bytes;
  try {
    bytes = server.getFileDownload(ids::transferFiles, r.kvxId);
  } catch (const backend::BackendException& e) {
    if (e.code() == 404 || e.code() == 400) throw Failure{missing};
    throw;
  }
  Json payload = Json::parse(bytes, nullptr, false);
  if (payload.is_discarded() || !payload.is_object())
    throw Failure{"Die Importdatei ist keine gültige kvx-Datei."};
  return payload;
}

// ---- checking everything before the first write ----

struct Doc {
  std::string id;  // empty: the server gives one
  Json data;       // without system keys
  std::optional<std::string> createdAt, updatedAt;
  bool exists = false;  // an existing document is updated (always without overwrite)
  Json old;             // what it replaces, when it exists
};

struct CollectionPlan {
  std::string key, collection;
  std::vector<Doc> docs;
  // overwrite: every document there now but the kept ones, deleted before the writes
  std::vector<Json> removed;
};

struct SettingsPlan {
  Json update = Json::object();
  Json before = Json::object();  // the stored values of the keys written (null: none)
};

struct Plan {
  std::vector<CollectionPlan> collections;
  std::optional<SettingsPlan> settings;
};

// Ids as the server takes them: up to 36 of a-z, A-Z, 0-9, ".", "-", "_", not
// beginning with a special character.
bool validDocumentId(const std::string& id) {
  auto alnum = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  if (id.empty() || id.size() > 36 || !alnum(id[0])) return false;
  for (char c : id)
    if (!alnum(c) && c != '.' && c != '-' && c != '_') return false;
  return true;
}

std::string entryName(std::size_t index, const std::string& key) {
  return "Eintrag " + std::to_string(index + 1) + " von „" + key + "“";
}

std::optional<std::string> givenTime(const Json& element, const char* key,
                                     const std::string& where) {
  auto it = element.find(key);
  if (it == element.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) {
    auto t = DateTime::tryParse(it->get<std::string>());
    if (t && t->isUtc()) return it->get<std::string>();
  }
  throw Failure{where + ": ungültige Zeitangabe in „" + key + "“."};
}

// Reads the document as the program will, so that nothing unreadable gets in.
void readAsRecord(const std::string& key, const Json& d) {
  if (key == "customers")
    (void)CustomerEntity::fromJson(d);
  else if (key == "jobs")
    (void)JobEntity::fromJson(d);
  else if (key == "kvas")
    (void)KvaEntity::fromJson(d);
  else if (key == "invoices")
    (void)InvoiceEntity::fromJson(d);
  else if (key == "invoicePayments")
    (void)InvoicePayment::fromJson(d);
  else if (key == "invoiceOpen" || key == "storno")
    (void)json::reqString(d, "invoiceID");
  else if (key == "partInfos")
    (void)PartEntity::fromJson(d);
  else if (key == "individualParts")
    (void)IndividualPartEntity::fromJson(d);
  else if (key == "maintenances")
    (void)MaintenanceEntity::fromJson(d);
  else if (key == "devices")
    (void)DeviceEntity::fromJson(d);
  else if (key == "status")
    (void)StatusEntity::fromJson(d);
  else if (key == "storagePlaces")
    (void)StoragePlaceEntity::fromJson(d);
  else if (key == "processes")
    (void)ProcessEntity::fromJson(d);
  else if (key == "conditions")
    (void)ConditionEntity::fromJson(d);
  else if (key == "errors")
    (void)ErrorEntity::fromJson(d);
  else if (key == "loaners")
    (void)LoanerEntity::fromJson(d);
}

// A supplier spelled otherwise ("lieferant", "vendor") is written as the supplier lists
// select it. Every other category stays as the file has it: the customer lists take any
// category but the suppliers', and a restore gives back what was stored ("Company",
// "Person" from the accounting service).
std::optional<std::string> importedCategory(const Json& data) {
  const auto category = data.find("category");
  if (category == data.end() || !category->is_string()) return std::nullopt;
  const std::string lower =
      QString::fromStdString(category->get<std::string>()).toLower().toStdString();
  if (lower == "lieferant" || lower == "vendor") return "Lieferant";
  return std::nullopt;
}

// Collections whose records carry a number of a shop counter and its numeric copy.
bool numberedCollection(const std::string& key) {
  return key == "customers" || key == "jobs" || key == "invoices";
}

// The numeric copy of a record's "number" (text or, from older files and CSV, a whole
// number) as the records write it: null for anything but a plain decimal number.
Json importedNumberValue(const Json& data) {
  const auto number = data.find("number");
  if (number == data.end()) return nullptr;
  if (number->is_string()) return json::numberValue(number->get<std::string>());
  if (number->is_number_integer()) return json::numberValue(std::to_string(number->get<long long>()));
  return nullptr;
}

// A product from a file without its stock (the CSV export has neither stock nor
// description): on overwrite it keeps what the stored product of its id has beyond the
// file, and its stock is counted from its free units, its state from the file's
// warning level, as the product editor does.
void completeProduct(backend::BackendClient& server, const Shop& shop, Doc& doc, const Json* old,
                     bool overwrite) {
  const bool complete = doc.data.contains("availableCount") && doc.data.contains("partStatus");
  if (old && overwrite) {
    for (auto it = old->begin(); it != old->end(); ++it)
      if (!it.key().empty() && it.key()[0] != '$' && !doc.data.contains(it.key()))
        doc.data[it.key()] = it.value();
  }
  if (complete) return;  // a backup's product
  auto given = [&](const char* key) {
    if (auto it = doc.data.find(key); it != doc.data.end()) return *it;
    if (old)
      if (auto it = old->find(key); it != old->end()) return *it;
    return Json();
  };
  const bool service = given("service") == Json(true);
  long long free = 0;
  if (!service && !doc.id.empty())
    free = server
               .listDocuments(shop.databaseId, ids::individualParts,
                              {Query::limit(1), Query::equal("partInfoId", doc.id),
                               Query::equal("used", false)})
               .total;
  const Json warnAt = given("warnAt");
  const long long level = warnAt.is_number_integer() ? warnAt.get<long long>() : 1;
  doc.data["availableCount"] = service ? 1 : free;
  doc.data["partStatus"] = service ? indexOf(PartAvailabilityStatus::available)
                                   : indexOf(partAvailabilityFor(free, level));
}

// kept: ids an overwrite leaves in place (updated when the file has them too).
CollectionPlan planCollection(const std::shared_ptr<backend::BackendClient>& server,
                              const Shop& shop, const std::string& key, const char* collection,
                              const Json& list, bool overwrite,
                              const std::set<std::string>& kept) {
  if (!list.is_array()) throw Failure{"„" + key + "“ in der Importdatei ist keine Liste."};
  CollectionPlan plan{key, collection, {}, {}};
  std::vector<Json> current = frame::listAllDocuments(backend::Databases(server), shop.databaseId,
                                                      collection, {}, frame::StopRule::untilTotal);
  std::map<std::string, const Json*> byId;
  for (const auto& d : current) byId[textOf(d, "$id")] = &d;
  std::set<std::string> seen;
  const std::string now = DateTime::now().toUtc().toIso8601String();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& element = list[i];
    const std::string where = entryName(i, key);
    if (!element.is_object()) throw Failure{where + " ist kein Dokument."};
    Doc doc;
    if (auto it = element.find("$id"); it != element.end() && !it->is_null()) {
      if (!it->is_string()) throw Failure{where + ": ungültige ID."};
      doc.id = it->get<std::string>();
      if (!doc.id.empty() && !validDocumentId(doc.id))
        throw Failure{where + ": ungültige ID „" + doc.id + "“."};
    }
    if (!doc.id.empty() && !seen.insert(doc.id).second)
      throw Failure{where + ": die ID „" + doc.id + "“ kommt mehrfach vor."};
    doc.createdAt = givenTime(element, "$createdAt", where);
    doc.updatedAt = givenTime(element, "$updatedAt", where);
    doc.data = Json::object();
    for (auto it = element.begin(); it != element.end(); ++it)
      if (it.key().empty() || it.key()[0] != '$') doc.data[it.key()] = it.value();
    // documents of the shop's database belong to this shop, whichever they came from
    if (doc.data.contains("storeID") || kCsvKeys.count(key)) doc.data["storeID"] = shop.storeId;

    const Json* old = nullptr;
    if (!doc.id.empty())
      if (auto found = byId.find(doc.id); found != byId.end()) old = found->second;
    if (key == "partInfos") completeProduct(*server, shop, doc, old, overwrite);
    Json probe = Json::object();
    if (old && (!overwrite || kept.count(doc.id))) {
      doc.exists = true;
      doc.old = *old;
      probe = *old;
    }
    for (auto it = doc.data.begin(); it != doc.data.end(); ++it) probe[it.key()] = it.value();
    probe["$id"] = doc.id;
    if (doc.createdAt || !probe.contains("$createdAt"))
      probe["$createdAt"] = doc.createdAt.value_or(now);
    if (doc.updatedAt || !probe.contains("$updatedAt"))
      probe["$updatedAt"] = doc.updatedAt.value_or(now);
    try {
      readAsRecord(key, probe);
    } catch (const std::exception& e) {
      throw Failure{where + " ist fehlerhaft (" + e.what() + ")."};
    }
    if (key == "customers")
      if (auto category = importedCategory(doc.data)) doc.data["category"] = *category;
    // The copy the number-range check and the counters go by, never the file's own.
    if (numberedCollection(key)) doc.data["numberValue"] = importedNumberValue(doc.data);
    // The invoice search looks at the summary; older backups lack it. One that is there
    // stays as it was.
    if (key == "invoices" && !doc.data.contains("customerSummary"))
      doc.data["customerSummary"] = InvoiceEntity::fromJson(probe).customer.toString();
    plan.docs.push_back(std::move(doc));
  }
  if (overwrite)
    for (auto& d : current)
      if (!kept.count(textOf(d, "$id"))) plan.removed.push_back(std::move(d));
  return plan;
}

// The mail server as the store keeps it, as JSON text. A backup carries no password; the
// stored one is kept when the server is the same.
Json storedSmtp(const Json& given, const Json& stored) {
  Json map;
  if (given.is_null()) return nullptr;
  if (given.is_string()) {
    const std::string text = given.get<std::string>();
    if (text.empty() || text == "null") return nullptr;
    map = json::decodeText(text);
  } else if (given.is_object()) {
    map = given;
  } else {
    throw TypeError("Feld \"customSMTP\": Text erwartet");
  }
  StoreEntity restored;
  restored.customSMTP = CustomSMTP::fromBackupJson(map);
  StoreEntity kept;
  try {
    if (stored.is_string() && !stored.get<std::string>().empty() && stored != "null")
      kept.customSMTP = CustomSMTP::fromJson(json::decodeText(stored.get<std::string>()));
  } catch (const std::exception&) {
    kept.customSMTP.reset();  // an unreadable stored server has nothing to keep
  }
  return json::encodeText(keepStoredSmtpPassword(kept, restored).customSMTP->toJson());
}

SettingsPlan planSettings(const Shop& shop, const Json& list) {
  if (!list.is_array() || list.size() != 1 || !list[0].is_object())
    throw Failure{"„settings“ in der Importdatei muss genau ein Dokument enthalten."};
  const Json& given = list[0];
  SettingsPlan plan;
  Json probe = Json::object();
  try {
    for (const auto& key : settingsKeys()) {
      auto stored = shop.store.find(key);
      if (given.contains(key)) {
        plan.update[key] =
            key == "customSMTP"
                ? storedSmtp(given[key], stored == shop.store.end() ? Json() : *stored)
                : given[key];
        plan.before[key] = stored == shop.store.end() ? Json() : *stored;
        probe[key] = plan.update[key];
      } else if (stored != shop.store.end()) {
        probe[key] = *stored;
      }
    }
    // the keys outside the settings are not the file's business
    probe["teamID"] = shop.teamId;
    probe["storeSpecificDatabase"] = shop.databaseId;
    probe["storeNumber"] = 0;
    probe["userProfilePics"] = Json::array();
    probe["$id"] = shop.storeId;
    probe["$createdAt"] = probe["$updatedAt"] = DateTime::now().toUtc().toIso8601String();
    (void)StoreEntity::fromJson(probe);
  } catch (const std::exception& e) {
    throw Failure{std::string("Die Einstellungen in der Importdatei sind fehlerhaft (") + e.what() +
                  ")."};
  }
  return plan;
}

Plan planImport(const std::shared_ptr<backend::BackendClient>& server, const Shop& shop,
                const Json& payload, bool overwrite) {
  Plan plan;
  // Products replaced without their units keep those the units still point at: the
  // units, the jobs and invoices they went into and their labels would name nothing.
  std::set<std::string> keptProducts;
  if (overwrite && payload.contains("partInfos") && !payload.contains("individualParts")) {
    backend::Databases databases(server);
    for (const ProductInUse& p : productsInUse(databases, shop.databaseId))
      keptProducts.insert(p.id);
  }
  const std::set<std::string> none;
  for (auto it = payload.begin(); it != payload.end(); ++it) {
    const KvxCollection* known = nullptr;
    for (const auto& k : kvxCollections())
      if (it.key() == k.key) known = &k;
    if (!known) throw Failure{"Unbekannte Datenart „" + it.key() + "“ in der Importdatei."};
    if (!known->collectionId)
      plan.settings = planSettings(shop, it.value());
    else
      plan.collections.push_back(
          planCollection(server, shop, it.key(), known->collectionId, it.value(), overwrite,
                         it.key() == "partInfos" ? keptProducts : none));
  }
  return plan;
}

// ---- writing, and putting back ----

class Writer {
 public:
  Writer(std::shared_ptr<backend::BackendClient> server, const Shop& shop)
      : server_(std::move(server)), shop_(shop) {}

  void apply(const Plan& plan, bool overwrite) {
    for (const auto& c : plan.collections) {
      if (overwrite) {
        for (const auto& old : c.removed) {
          server_->deleteDocument(shop_.databaseId, c.collection, textOf(old, "$id"));
          undo_.push_back({Undo::removed, c.collection, textOf(old, "$id"), old});
          paced();
        }
      }
      for (const auto& d : c.docs) {
        if (d.exists) {
          server_->updateDocument(shop_.databaseId, c.collection, d.id, written(d), std::nullopt);
          undo_.push_back({Undo::replaced, c.collection, d.id, d.old});
        } else {
          Json made =
              server_->createDocument(shop_.databaseId, c.collection,
                                      d.id.empty() ? "unique()" : d.id, written(d), teamRights());
          undo_.push_back({Undo::created, c.collection, textOf(made, "$id"), Json()});
        }
        paced();
      }
    }
    if (plan.settings) {
      server_->updateDocument(ids::globalDatabase, ids::stores, shop_.storeId,
                              plan.settings->update, std::nullopt);
      settingsBefore_ = plan.settings->before;
    }
  }

  // Undoes every write made, newest first; false when something could not be put back.
  bool putBack() noexcept {
    bool complete = true;
    auto attempt = [&](const auto& step) {
      try {
        step();
      } catch (const std::exception& e) {
        complete = false;
        logger().e("Import: Zurücksetzen fehlgeschlagen: ", e);
      }
    };
    if (settingsBefore_)
      attempt([&] {
        server_->updateDocument(ids::globalDatabase, ids::stores, shop_.storeId, *settingsBefore_,
                                std::nullopt);
      });
    // what the import wrote goes first, then what was there comes back in its old order
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it)
      if (it->kind != Undo::removed) attempt([&] { removeIfThere(it->collection, it->id); });
    for (const auto& u : undo_)
      if (u.kind != Undo::created) attempt([&] { restore(u.collection, u.before); });
    return complete;
  }

 private:
  struct Undo {
    enum Kind { created, replaced, removed } kind;
    std::string collection, id;
    Json before;
  };

  std::vector<std::string> teamRights() const {
    const std::string team = "team:" + shop_.teamId;
    return {"read(\"" + team + "\")", "update(\"" + team + "\")", "delete(\"" + team + "\")"};
  }

  static Json written(const Doc& d) {
    Json data = d.data;
    if (d.createdAt) data["$createdAt"] = *d.createdAt;
    if (d.updatedAt) data["$updatedAt"] = *d.updatedAt;
    return data;
  }

  void removeIfThere(const std::string& collection, const std::string& id) {
    try {
      server_->deleteDocument(shop_.databaseId, collection, id);
    } catch (const backend::BackendException& e) {
      if (e.code() != 404) throw;
    }
  }

  // The document as it was: its data, times and rights.
  void restore(const std::string& collection, const Json& before) {
    Json data = Json::object();
    for (auto it = before.begin(); it != before.end(); ++it)
      if (it.key().empty() || it.key()[0] != '$') data[it.key()] = it.value();
    for (const char* key : {"$createdAt", "$updatedAt"})
      if (before.contains(key)) data[key] = before[key];
    std::vector<std::string> rights;
    for (const auto& p : before.value("$permissions", Json::array()))
      if (p.is_string()) rights.push_back(p.get<std::string>());
    server_->createDocument(shop_.databaseId, collection, textOf(before, "$id"), data, rights);
  }

  // Readers of the shop (list screens reloading on every change, the realtime
  // dispatcher) get their turn between the writes of a long import.
  void paced() {
    if (++writes_ % 25 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  std::shared_ptr<backend::BackendClient> server_;
  const Shop& shop_;
  std::vector<Undo> undo_;
  std::optional<Json> settingsBefore_;
  std::size_t writes_ = 0;
};

// ---- counters after an import ----

// The highest number in use per counter of the store document: imported records keep
// their numbers, so the counters must not hand them out again. Suppliers count apart.
std::map<std::string, long long> importedNumbers(const Plan& plan) {
  std::map<std::string, long long> highest;
  auto note = [&](const char* counter, const Json& data) {
    const auto value = data.find("numberValue");
    if (value == data.end() || !value->is_number_integer()) return;
    if (value->get<long long>() > highest[counter]) highest[counter] = value->get<long long>();
  };
  for (const CollectionPlan& c : plan.collections)
    for (const Doc& d : c.docs) {
      if (c.key == "jobs") note("jobNumber", d.data);
      if (c.key == "invoices") note("invoiceNumber", d.data);
      if (c.key == "customers")
        note(d.data.value("category", std::string()) == "Lieferant" ? "deliveryNumber"
                                                                    : "customerNumber",
             d.data);
    }
  return highest;
}

// Raised by an increment from the stored value: a number taken meanwhile only moves the
// counter further, and no counter is ever lowered.
void raiseCounters(const std::shared_ptr<backend::BackendClient>& server, const Shop& shop,
                   const Plan& plan) {
  const auto highest = importedNumbers(plan);
  if (highest.empty()) return;
  backend::Databases databases(server);
  const Json store = databases.getDocument(ids::globalDatabase, ids::stores, shop.storeId);
  for (const auto& [counter, number] : highest) {
    const auto stored = store.find(counter);
    const long long current =
        stored != store.end() && stored->is_number() ? stored->get<long long>() : 0;
    if (number > current)
      databases.incrementDocumentAttribute(ids::globalDatabase, ids::stores, shop.storeId,
                                           counter, static_cast<double>(number - current));
  }
}

// ---- the two calls ----

Json runImport(const backend::FunctionCall& call, const Json& body) {
  std::string errors;
  std::optional<Request> request;
  bool mayDelete = false;
  bool untouched = true;  // the shop as it was: nothing written, or all of it put back
  try {
    request = readRequest(body);
    std::lock_guard lock(importMutex());
    const Shop shop = shopOf(call, *request);
    mayDelete = request->deleteFile && !request->useTemplate;
    const Json payload = readPayload(*call.server, *request);
    const Plan plan = planImport(call.server, shop, payload, request->overwrite);
    Writer writer(call.server, shop);
    bool written = false;
    try {
      untouched = false;
      writer.apply(plan, request->overwrite);
      written = true;
    } catch (const std::exception& e) {
      logger().e("Import: Schreiben fehlgeschlagen: ", e);
      const bool restored = writer.putBack();
      untouched = restored;
      errors = std::string("Der Import ist fehlgeschlagen (") + e.what() + "). " +
               (restored ? "Es wurde nichts geändert."
                         : "Die vorherigen Daten konnten nicht vollständig wiederhergestellt "
                           "werden.");
    }
    if (written) {
      try {
        raiseCounters(call.server, shop, plan);
      } catch (const std::exception& e) {
        logger().e("Import: Nummernkreise nicht angepasst: ", e);
        errors = std::string("Die Daten wurden importiert, die Nummernkreise konnten aber nicht "
                             "angepasst werden (") +
                 e.what() + "). Bitte unter Allgemeine Einstellungen > Nummernkreise prüfen.";
      }
    }
  } catch (const Failure& f) {
    errors = f.text;
  } catch (const std::exception& e) {
    logger().e("Import: ", e);
    errors = std::string("Der Import ist fehlgeschlagen (") + e.what() + ").";
  }
  if (mayDelete) {
    try {
      // a template is never deleted, whatever the request says
      if (!isTemplateFile(*call.server, request->kvxId))
        call.server->deleteFile(ids::transferFiles, request->kvxId);
    } catch (const std::exception& e) {
      logger().e("Import: Übertragungsdatei konnte nicht gelöscht werden: ", e);
    }
  }
  Json result{{"errors", errors}, {"caller", call.caller.userId}};
  if (!errors.empty()) result["untouched"] = untouched;
  return result;
}

// The outcome of an import execution, for the caller who started it.
Json checkForErrors(const backend::FunctionCall& call, const Json& body) {
  auto answer = [](std::string errors) { return Json{{"errors", std::move(errors)}}; };
  if (call.caller.userId.empty()) return answer(kNotSignedIn);
  auto id = body.find("executionId");
  if (id == body.end() || !id->is_string() || id->get<std::string>().empty())
    return answer("Ungültige Anfrage: „executionId“ fehlt.");
  Json execution;
  try {
    execution = call.server->getExecution(ids::importFunction, id->get<std::string>());
  } catch (const backend::BackendException& e) {
    if (e.code() == 404 || e.code() == 400) return answer("Der Import wurde nicht gefunden.");
    throw;
  }
  const std::string status = textOf(execution, "status");
  if (status == "failed") return answer("Der Import ist fehlgeschlagen.");
  if (status != "completed") return answer("Der Import ist noch nicht abgeschlossen.");
  const Json result = Json::parse(textOf(execution, "responseBody"), nullptr, false);
  if (!result.is_object() || textOf(result, "caller") != call.caller.userId ||
      !result.contains("errors"))
    return answer("Kein Zugriff auf diesen Import.");
  const Json& errors = result["errors"];
  Json out = answer(errors.is_string() ? errors.get<std::string>() : errors.dump());
  if (const auto it = result.find("untouched"); it != result.end() && it->is_boolean())
    out["untouched"] = *it;
  return out;
}

std::string answerImport(const backend::FunctionCall& call) {
  const Json body = Json::parse(call.body, nullptr, false);
  try {
    if (body.is_object() && body.value("checkForErrors", Json(false)) == Json(true))
      return checkForErrors(call, body).dump();
  } catch (const std::exception& e) {
    logger().e("Import: Ergebnis konnte nicht gelesen werden: ", e);
    return Json{{"errors", "Das Ergebnis des Imports konnte nicht gelesen werden."}}.dump();
  }
  return runImport(call, body).dump();
}

}  // namespace kvx_import

void registerImportFunction() {
  backend::FunctionRegistry::instance().add(ids::importFunction, kvx_import::answerImport);
}

}  // namespace korvanto
