/*
 * Builds the starting records of a shop and writes them into those of its collections that are
 * still empty. defaultShopRecords turns the fixed tables into document data, and
 * seedMissingDefaults walks that data, reaching the backend only through the two callbacks it is
 * given. The two entry points supply these callbacks and differ in how they bear a second program
 * running at the same time: seedExistingShop does its look-ups and writes inside one exclusive
 * block, while seedSignedInShop gives each record a predictable id and passes over a conflict.
 */
#include "functions/shop_defaults.h"

#include <map>

#include "core/utils/color_strings.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/status_repository/models/status_type.h"
#include "platform/backend/backend.h"
#include "platform/backend/embedded/embedded_backend.h"

namespace korvanto::provisioning {
namespace {

// The last two members default to true, so a row names them only to switch them off, as "Extern
// angelegt" does.
struct DefaultStatus {
  long long index;
  const char* name;
  StatusType type;
  std::uint32_t color;
  bool notification;
  const char* emailText;
  bool internal = true;
  bool external = true;
};

// Gaps of ten leave room for the shop's own statuses in between.
const std::vector<DefaultStatus>& defaultStatuses() {
  // Built on the first call and kept for the program's life, so the returned reference stays
  // valid. A row has an email text exactly when its notification flag is true; keep the two
  // together when adding one.
  static const std::vector<DefaultStatus> list{
      {10, "Angenommen", StatusType::defaultStatus, 0xff2f80edu, false, ""},
      {20, "Extern angelegt", StatusType::createdExternally, 0xff9b51e0u, false, "", false, false},
      {30, "KVA angefragt", StatusType::kvaAsked, 0xfff2994au, false, ""},
      {40, "KVA angenommen", StatusType::kvaAccepted, 0xff27ae60u, false, ""},
      {50, "KVA abgelehnt - Rücksendung", StatusType::kvaDeclinedReturn, 0xffeb5757u, true,
       "Sie haben den Kostenvoranschlag abgelehnt. Wir senden Ihnen Ihr Gerät unrepariert "
       "zurück."},
      {60, "KVA abgelehnt - Entsorgung", StatusType::kvaDeclinedTrash, 0xff828282u, true,
       "Sie haben den Kostenvoranschlag abgelehnt. Ihr Gerät wird wie gewünscht fachgerecht "
       "entsorgt."},
      {70, "In Reparatur", StatusType::inRepair, 0xfff2c94cu, false, ""},
      {80, "Warten auf Teile", StatusType::defaultStatus, 0xffbb6bd9u, true,
       "Für die Reparatur Ihres Geräts warten wir auf ein Ersatzteil. Wir melden uns, sobald "
       "es eingetroffen ist."},
      {90, "Gerät versendet", StatusType::deviceSend, 0xff56ccf2u, true,
       "Ihr Gerät ist auf dem Weg zu Ihnen."},
      {100, "Fertig zur Abholung", StatusType::defaultStatus, 0xff219653u, true,
       "Ihr Gerät ist fertig und kann zu unseren Öffnungszeiten abgeholt werden."},
      {110, "Abgeholt", StatusType::defaultStatus, 0xff4f4f4fu, false, ""},
  };
  return list;
}

}  // namespace

// Stamps storeId into every record. The status type is stored as the enum's number, so renumbering
// StatusType would change the meaning of documents already written.
std::vector<DefaultRecords> defaultShopRecords(const std::string& storeId) {
  DefaultRecords statuses{ids::statuses, {}};
  for (const auto& s : defaultStatuses())
    statuses.items.push_back(Json{{"name", s.name},
                                  {"index", s.index},
                                  {"type", static_cast<int>(s.type)},
                                  {"repeatTime", 3},
                                  {"color", colorToHex(s.color)},
                                  {"external", s.external},
                                  {"internal", s.internal},
                                  {"emailText", s.emailText},
                                  {"notification", s.notification},
                                  {"storeID", storeId}});
  DefaultRecords processes{ids::processes, {}};
  processes.items.push_back(
      Json{{"index", 10}, {"name", "Reparatur"}, {"main", true}, {"storeID", storeId}});
  processes.items.push_back(
      Json{{"index", 20}, {"name", "Garantie"}, {"main", false}, {"storeID", storeId}});
  DefaultRecords taxes{ids::taxRates, {}};
  for (double rate : {19.0, 7.0}) taxes.items.push_back(Json{{"tax", rate}, {"storeID", storeId}});
  return {statuses, processes, taxes};
}

// A wholly empty shop gets 11 statuses, 2 handling types and 2 tax rates, 15 in all; one that
// already has a status gets only the other 4.
int seedMissingDefaults(const std::string& storeId,
                        const std::function<bool(const std::string&)>& isEmpty,
                        const std::function<void(const std::string&, const Json&)>& create) {
  int written = 0;
  for (const auto& records : defaultShopRecords(storeId)) {
    // Asked once per collection, before its first record: asked again inside the inner loop, it
    // would stop after one record.
    if (!isEmpty(records.collection)) continue;
    for (const auto& data : records.items) {
      create(records.collection, data);
      ++written;
    }
  }
  return written;
}

// Gives 0 when there is no shop to complete; the early returns leave only the lambda, with the
// count untouched.
int seedExistingShop(backend::EmbeddedBackend& server) {
  int written = 0;
  // One transaction: two programs starting at once do not both seed.
  server.exclusive([&] {
    if (!server.databaseExists(ids::globalDatabase)) return;
    auto list =
        server.listDocuments(ids::globalDatabase, ids::stores, {backend::Query::limit(1)});
    if (list.documents.empty()) return;
    const Json& store = list.documents.front();
    const std::string storeId = store.value("$id", std::string());
    const std::string db = store.value("storeSpecificDatabase", std::string());
    // The store document may lack either field or name a database this folder does not hold; then
    // nothing is written.
    if (storeId.empty() || db.empty() || !server.databaseExists(db)) return;
    written = seedMissingDefaults(
        storeId,
        [&](const std::string& c) {
          return server.listDocuments(db, c, {backend::Query::limit(1)}).documents.empty();
        },
        [&](const std::string& c, const Json& data) {
          server.createDocument(db, c, "unique()", data, std::nullopt);
        });
  });
  return written;
}

int seedSignedInShop(backend::BackendClient& client, const std::string& databaseId,
                     const std::string& storeId) {
  if (databaseId.empty() || storeId.empty()) return 0;
  // Numbers start at 0 and follow the list's order, so the third status ends in "-2" in whichever
  // program writes it. The number is used up even if the create is refused, which keeps later
  // records on their own ids.
  std::map<std::string, int> next;  // per collection: the number of the next record
  // Counted here because seedMissingDefaults also counts records whose conflict was swallowed
  // below.
  int written = 0;
  seedMissingDefaults(
      storeId,
      [&](const std::string& c) {
        return client.listDocuments(databaseId, c, {backend::Query::limit(1)}).documents.empty();
      },
      [&](const std::string& c, const Json& data) {
        // "default-<collection>-<n>": fixed for each record, within the 36 characters of an id.
        const std::string id = "default-" + c.substr(0, 20) + "-" + std::to_string(next[c]++);
        try {
          client.createDocument(databaseId, c, id, data, std::nullopt);
          ++written;
        } catch (const backend::BackendException& e) {
          // 409 is the conflict answer for an id already taken; any other failure ends the seeding
          // and reaches the caller.
          if (e.code() != 409) throw;  // another program wrote it just now
        }
      });
  return written;
}

}  // namespace korvanto::provisioning
