#pragma once
// The records a new shop needs before it can take in its first job: the job statuses
// (one of every kind, the first status of new jobs at the lowest index, the archiving
// one at the highest), the handling types (one standard) and the tax rates. The
// embedded and the remote provisioning write the same list.
#include <functional>
#include <string>
#include <vector>

#include "core/json.h"

namespace korvanto::backend {
class BackendClient;
class EmbeddedBackend;
}  // namespace korvanto::backend

namespace korvanto::provisioning {

struct DefaultRecords {
  std::string collection;   // id of the shop collection
  std::vector<Json> items;  // document data, storeID filled in
};

// One entry per collection, statuses first.
std::vector<DefaultRecords> defaultShopRecords(const std::string& storeId);

// Writes the records of each collection that holds no document yet, so a shop gets
// them once: a second call, or a collection the owner already filled, adds nothing.
// isEmpty and create are the backend's; returns the number of documents written.
int seedMissingDefaults(const std::string& storeId,
                        const std::function<bool(const std::string& collection)>& isEmpty,
                        const std::function<void(const std::string& collection,
                                                 const Json& data)>& create);

// The folder's shop, if there is one, completed as above (the program's start does this
// for a shop provisioned before the defaults existed). server needs the server's rights.
int seedExistingShop(backend::EmbeddedBackend& server);

// The shop on a server, completed as above through the signed-in owner's or
// administrator's own session (the program's start; the admin tool has its key). The
// records carry fixed ids, so two programs starting at once write each one once: the
// second create of an id is refused by the server and passed over.
int seedSignedInShop(backend::BackendClient& client, const std::string& databaseId,
                     const std::string& storeId);

}  // namespace korvanto::provisioning
