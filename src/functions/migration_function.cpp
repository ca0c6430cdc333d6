/*
 * Rewrites a shop's stored documents into the form today's record classes produce, one category
 * per call. A request first yields the shops of the caller's teams; it then either asks how an
 * earlier execution ended or starts a run on one of those shops. A run reads the whole category
 * and collects the differing keys before it writes, and writes nothing if a document could not be
 * read. Refusals are thrown as their own type and turned into a JSON answer at the entry point.
 * The storeID put into an answer is what later ties an execution to its shop.
 */
#include "functions/migration_function.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "core/logger.h"
#include "core/record_json.h"
#include "functions/shop_data_service.h"
#include "packages/customer_repository/entities/customer_entity.h"
#include "packages/device_repository/entities/device_entity.h"
#include "packages/device_repository/models/manufacturer.h"
#include "packages/invoice_repository/entities/invoice_entity.h"
#include "packages/invoice_repository/models/invoice_payment.h"
#include "packages/job_repository/entities/job_entity.h"
#include "packages/maintenance_repository/entities/maintenance_entity.h"
#include "packages/part_repository/entities/individual_part_entity.h"
#include "packages/part_repository/entities/part_entity.h"
#include "packages/part_repository/models/tax.h"
#include "packages/partner_repository/entities/partner_connection_entity.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/storage_place_repository/entities/storage_place_entity.h"
#include "packages/store_repository/models/store_notice.h"

namespace korvanto {

namespace migration {
namespace {

namespace Query = backend::Query;

// Compared as plain text: the x is no wildcard, so "2.0.1" is refused.
const char* const kTargetVersion = "2.0.x";
// This category is no collection of its own but one field of the store document, so plan handles
// it apart from collectionsOf.
const char* const kFooters = "Fußzeilen";
// How many unreadable documents a failure names; the rest are counted.
constexpr std::size_t kNamedFailures = 5;

// A refusal that goes back as the answer's "error" and "stderr".
struct MigrationRefusal {
  // The struct is no std::exception, so handlers for that type let it pass and handleMigration
  // needs its own catch clause for it.
  std::string text;
};

// The databaseId says where the documents lie and which lock a run takes; the storeId is written
// into records and answers.
struct MigrationShop {
  std::string storeId;
  std::string databaseId;
};

// The shops whose team the caller belongs to, as provisioning made them.
std::vector<MigrationShop> callersShops(const backend::FunctionCall& call) {
  if (call.caller.userId.empty() || call.caller.teamIds.empty())
    throw MigrationRefusal{"Keine Berechtigung: nicht angemeldet."};
  Json teams = Json::array();
  for (const auto& t : call.caller.teamIds) teams.push_back(t);
  auto stores =
      frame::listAllDocuments(backend::Databases(call.server), ids::globalDatabase, ids::stores,
                              {Query::equal("teamID", teams)}, frame::StopRule::untilTotal);
  std::vector<MigrationShop> shops;
  for (const auto& store : stores) {
    if (!provisionedStore(*call.server, store)) continue;
    const std::string database = store.value("storeSpecificDatabase", std::string());
    // A store without a database is left out, so an empty storeSpecificDatabase in a request can
    // never match a shop.
    if (!database.empty()) shops.push_back({store.at("$id").get<std::string>(), database});
  }
  // From here on the list has at least one entry, which handleMigration relies on when it calls
  // front().
  if (shops.empty()) throw MigrationRefusal{"Keine Berechtigung: zum Konto gibt es keinen Shop."};
  return shops;
}

// Missing or null gives the empty text. No caller needs a check of its own for that: an empty
// database, version, category or execution id is refused further on.
std::string textField(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return "";
  if (!it->is_string())
    throw MigrationRefusal{std::string("Ungültige Anfrage: „") + key + "“ muss ein Text sein."};
  return it->get<std::string>();
}

// The keys a re-save through today's record changes. A value the record cannot read
// back (it would write null) is never cleared, and the shop's own store id is written.
Json changesOf(const Json& stored, const Json& normalised, const std::string& storeId) {
  Json out = Json::object();
  // Only keys the record writes are visited, so a stored key it does not know stays untouched.
  for (const auto& [key, written] : normalised.items()) {
    if (key.empty() || key.front() == '$') continue;
    const Json value = key == "storeID" ? Json(storeId) : written;
    auto it = stored.find(key);
    // With stored {"a": "x"} and normalised {"a": null, "b": null}, a keeps "x" and the result is
    // {"b": null}: a missing key may still be added as null.
    if (it != stored.end() && !it->is_null() && value.is_null()) continue;
    // Skipping equal values lets a repeated run find nothing to do. JSON numbers compare by value,
    // so 3 and 3.0 count as equal.
    if (it != stored.end() && *it == value) continue;
    out[key] = value;
  }
  return out;
}

using Normalise = std::function<Json(const Json& stored)>;

// One collection of a category with the function that re-saves its documents. An empty foreign
// means every document belongs to the family; plan tests for that before calling it.
struct MigratedCollection {
  const char* id;
  Normalise normalise;
  // Documents that are no record of the family (left as they are).
  std::function<bool(const Json&)> foreign = {};
};

// Reads a document into the entity and writes it out again. An exception from either step reaches
// plan, which records the document as unreadable.
template <class Entity>
Normalise through() {
  return [](const Json& d) { return Entity::fromJson(d).toJson(); };
}

// Names must match migrationCategories to the letter. Where a category has two collections they
// share one plan, so an unreadable manufacturer also holds back the devices.
std::vector<MigratedCollection> collectionsOf(const std::string& category,
                                              const backend::Databases& db,
                                              const MigrationShop& shop) {
  if (category == "Aufträgen") return {{ids::jobs, through<JobEntity>()}};
  if (category == "Teilen") {
    // Loaded once and captured by value, because the lambda is called after this function has
    // returned. A tax rate that throws while being read ends the whole call instead of being
    // listed as a failed document.
    std::vector<Tax> taxes;
    for (const auto& d : frame::listAllDocuments(db, shop.databaseId, ids::taxRates, {},
                                                 frame::StopRule::untilTotal))
      taxes.push_back(Tax::fromJson(d));
    return {
        {ids::parts, [taxes](const Json& d) { return PartEntity::fromJson(d, taxes).toJson(); }},
        {ids::individualParts, through<IndividualPartEntity>()}};
  }
  if (category == "Geräten")
    return {{ids::devices, through<DeviceEntity>()}, {ids::manufacturers, through<Manufacturer>()}};
  if (category == "Rechnungen")
    return {{ids::invoices, through<InvoiceEntity>()},
            {ids::invoicePayments, through<InvoicePayment>()}};
  if (category == "Partneranbindungen")
    return {{ids::accountingConnections, through<PartnerConnectionEntity>(),
             // a sign-in still under way holds no connection yet
             [](const Json& d) { return !d.contains("accessToken"); }}};
  if (category == "Lagerfächern") return {{ids::storagePlaces, through<StoragePlaceEntity>()}};
  if (category == "Wartungen") return {{ids::maintenances, through<MaintenanceEntity>()}};
  if (category == "Kunden") return {{ids::customers, through<CustomerEntity>()}};
  throw MigrationRefusal{"Unbekannte Kategorie „" + category + "“."};
}

// Holds only the changed keys, not the whole document. The database is kept for each write because
// footers go to the global one.
struct PlannedWrite {
  std::string database;
  std::string collection;
  std::string documentId;
  Json changes;
};

// Seven failures give five names and "und 2 weitere"; a single one takes the singular wording. The
// list must not be empty.
std::string unreadableText(const std::vector<std::string>& failures) {
  std::string text = std::to_string(failures.size()) +
                     (failures.size() == 1 ? " Dokument kann" : " Dokumente können") +
                     " nicht gelesen werden, es wurde nichts geändert: ";
  for (std::size_t i = 0; i < failures.size() && i < kNamedFailures; ++i)
    text += (i ? "; " : "") + failures[i];
  if (failures.size() > kNamedFailures)
    text += "; und " + std::to_string(failures.size() - kNamedFailures) + " weitere";
  return text;
}

// Every document is read before the first one is written: one that cannot be read
// stops the category with nothing changed.
std::vector<PlannedWrite> plan(const std::string& category, const backend::FunctionCall& call,
                               const MigrationShop& shop, std::vector<std::string>& failures) {
  backend::Databases db(call.server);
  std::vector<PlannedWrite> writes;
  // Catches per document, so one pass gathers all unreadable ones instead of stopping at the
  // first. Documents without changes are not planned and so do not count as migrated.
  auto consider = [&](const std::string& database, const std::string& collection,
                      const Json& stored, const std::function<Json()>& normalise) {
    const std::string id = stored.value("$id", std::string());
    try {
      Json changes = changesOf(stored, normalise(), shop.storeId);
      if (!changes.empty()) writes.push_back({database, collection, id, std::move(changes)});
    } catch (const std::exception& e) {
      failures.push_back(id + " (" + e.what() + ")");
    }
  };
  if (category == kFooters) {
    const Json store = db.getDocument(ids::globalDatabase, ids::stores, shop.storeId);
    // The normalised object has storeNotices as its only key, so no other field of the store can
    // be changed here.
    consider(ids::globalDatabase, ids::stores, store, [&] {
      return Json{{"storeNotices",
                   nested::writeList(nested::readList<StoreNotice>(store, "storeNotices"))}};
    });
    return writes;
  }
  for (const auto& c : collectionsOf(category, db, shop)) {
    for (const auto& stored :
         frame::listAllDocuments(db, shop.databaseId, c.id, {}, frame::StopRule::untilTotal)) {
      if (c.foreign && c.foreign(stored)) continue;
      consider(shop.databaseId, c.id, stored, [&] { return c.normalise(stored); });
    }
  }
  return writes;
}

// One migration of a shop at a time, so two runs never interleave their writes.
std::mutex& shopLock(const std::string& databaseId) {
  // The guard protects only the map. Entries are never erased, so the returned reference stays
  // valid after the guard is released. The locks work within this process only.
  static std::mutex guard;
  static std::map<std::string, std::unique_ptr<std::mutex>> locks;
  std::lock_guard lock(guard);
  auto& m = locks[databaseId];
  if (!m) m = std::make_unique<std::mutex>();
  return *m;
}

Json migrate(const backend::FunctionCall& call, const MigrationShop& shop,
             const std::string& category) {
  // Taken before plan, not just before the writes: otherwise a second run could plan from
  // documents the first is still changing.
  std::lock_guard lock(shopLock(shop.databaseId));
  Json answer{{"storeID", shop.storeId}, {"category", category}, {"migrated", 0}, {"stderr", ""}};
  std::vector<std::string> failures;
  const auto writes = plan(category, call, shop, failures);
  if (!failures.empty()) {
    answer["stderr"] = unreadableText(failures);
    return answer;
  }
  long long done = 0;
  try {
    for (const auto& w : writes) {
      call.server->updateDocument(w.database, w.collection, w.documentId, w.changes, std::nullopt);
      // Counted after the update has returned. If the fourth of ten writes fails, done is 3 and
      // the text says "nach 3 von 10".
      ++done;
    }
  } catch (const backend::BackendException& e) {
    // What was written is already in today's form; a new run takes up the rest.
    logger().e("Migration von " + category + " abgebrochen: ", e);
    answer["stderr"] = "Die Migration von " + category + " brach nach " + std::to_string(done) +
                       " von " + std::to_string(writes.size()) + " Dokumenten ab: " + e.message();
  }
  answer["migrated"] = done;
  logger().i("Migration von " + category + ": " + std::to_string(done) + " Dokumente angepasst");
  return answer;
}

Json checkForErrors(const backend::FunctionCall& call, const std::vector<MigrationShop>& shops,
                    const std::string& executionId) {
  if (executionId.empty()) throw MigrationRefusal{"Ungültige Anfrage: „executionId“ fehlt."};
  const Json unknown{{"stderr", "Die Ausführung " + executionId + " wurde nicht gefunden."}};
  Json execution;
  try {
    execution = call.server->getExecution(ids::migrationFunction, executionId);
  } catch (const backend::BackendException& e) {
    if (e.code() == 404) return unknown;
    throw;
  }
  const std::string status = execution.value("status", "");
  if (status == "waiting" || status == "processing")
    return Json{{"stderr", "Die Migration läuft noch."}};
  // Text that is no JSON gives a discarded value instead of an exception, and the is_object test
  // below then answers unknown.
  const Json answer = Json::parse(execution.value("responseBody", std::string()), nullptr, false);
  // Another shop's execution is answered as if there were none.
  if (!answer.is_object() || !answer.contains("storeID")) return unknown;
  const Json storeId = answer["storeID"];
  // All the caller's shops are compared, since the run may have been for any of them.
  if (std::none_of(shops.begin(), shops.end(),
                   [&](const MigrationShop& s) { return storeId == s.storeId; }))
    return unknown;
  if (status != "completed") return Json{{"stderr", "Die Migration ist fehlgeschlagen."}};
  // An empty stderr is how migrate reports success. A missing one counts as failure, and a value
  // that is no text is dumped, so the caller gets a string either way.
  const Json stderrText = answer.value("stderr", Json("Die Migration ist fehlgeschlagen."));
  return Json{{"stderr", stderrText.is_string() ? stderrText : Json(stderrText.dump())}};
}

std::string handleMigration(const backend::FunctionCall& call) {
  // Declared outside the try so that both handlers can read it. It stays empty until the shops are
  // known, and the answer then has no storeID.
  std::optional<std::string> storeId;
  try {
    const Json body = Json::parse(call.body, nullptr, false);
    if (!body.is_object()) throw MigrationRefusal{"Ungültige Anfrage."};
    const auto shops = callersShops(call);
    // Refusals carry the caller's shop, so that the error check of the run can name them.
    storeId = shops.front().storeId;
    // An explicit false goes on to the migration just like a missing key.
    auto check = body.find("checkForErrors");
    if (check != body.end() && !check->is_null()) {
      if (!check->is_boolean())
        throw MigrationRefusal{"Ungültige Anfrage: „checkForErrors“ muss wahr oder falsch sein."};
      if (check->get<bool>())
        return checkForErrors(call, shops, textField(body, "executionId")).dump();
    }
    const std::string database = textField(body, "storeSpecificDatabase");
    // The requested database is looked up only among the caller's own shops; this is what binds a
    // run to them.
    auto shop = std::find_if(shops.begin(), shops.end(),
                             [&](const MigrationShop& s) { return s.databaseId == database; });
    if (shop == shops.end())
      throw MigrationRefusal{"Keine Berechtigung: die Datenbank gehört nicht zum Shop des Kontos."};
    // Replaces the first shop set above, so later refusals name the shop that was really asked
    // for.
    storeId = shop->storeId;
    const std::string version = textField(body, "targetVersion");
    if (version != kTargetVersion)
      throw MigrationRefusal{"Unbekannte Zielversion „" + version + "“."};
    return migrate(call, *shop, textField(body, "category")).dump();
  } catch (const MigrationRefusal& r) {
    Json answer{{"error", r.text}, {"stderr", r.text}};
    if (storeId) answer["storeID"] = *storeId;
    return answer.dump();
  } catch (const std::exception& e) {
    // The details go to the log only; the caller gets a general text.
    logger().e("Migration: ", e);
    Json answer{{"error", "Die Migration ist fehlgeschlagen."},
                {"stderr", "Die Migration ist fehlgeschlagen."}};
    if (storeId) answer["storeID"] = *storeId;
    return answer.dump();
  }
}

}  // namespace
}  // namespace migration

// Each name except kFooters needs its branch in collectionsOf, or the run is refused as an unknown
// category.
const std::vector<std::string>& migrationCategories() {
  static const std::vector<std::string> categories{
      "Aufträgen",          migration::kFooters, "Teilen",    "Geräten", "Rechnungen",
      "Partneranbindungen", "Lagerfächern",      "Wartungen", "Kunden"};
  return categories;
}

// Uses the same function id that checkForErrors passes to getExecution, so past runs are looked up
// under this function.
void registerMigrationFunction() {
  backend::FunctionRegistry::instance().add(ids::migrationFunction, migration::handleMigration);
}

}  // namespace korvanto
