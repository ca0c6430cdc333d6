#pragma once
// Provisioning of a shop on a real server through its administration API, from the same
// description (functions/schema.h) and with the same store document as the embedded
// provisioning. Every step looks first and makes only what is missing, so a second run
// changes nothing; an attribute that exists with another type or size is reported, never
// changed (that would lose data).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "functions/shop_provisioning.h"

namespace korvanto::backend {
class RemoteAdmin;
}

namespace korvanto::provisioning {

struct RemoteReport {
  int created = 0;                    // databases, collections, attributes, ... made now
  std::vector<std::string> warnings;  // differences left as they are
  bool shopCreated = false;
  std::string shopName;
};

// The store document of the server's shop, if there is one.
std::optional<Json> existingShop(backend::RemoteAdmin& server);

// Makes whatever of the shared databases, the shop's team, owner, buckets and database
// is missing. Without a shop yet, setup names it (checked as the embedded init checks)
// and password() is asked only then. Throws SetupError, or the server's error.
RemoteReport provisionRemoteShop(backend::RemoteAdmin& server, const ShopSetup& setup,
                                 const std::function<std::string()>& password);

// One collection of a shop's database as described, made or completed (the serial steps
// add the journal to a shop provisioned before it existed).
void ensureShopCollection(backend::RemoteAdmin& server, const std::string& databaseId,
                          const std::string& collectionId, const std::string& teamId);

// How long attributes may take to become usable before their indexes are made.
inline constexpr int kAttributeWaitRounds = 240;  // of 250 ms

}  // namespace korvanto::provisioning
