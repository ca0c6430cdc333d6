#pragma once
// The shop data service: bulk reads of a shop's catalogue and, for the kiosk and
// partner front ends, look-ups and intake. A member of a shop's team is always served
// that shop, whatever "storeID" the call names; anybody else reaches the named shop only
// for actions open while its online kiosk is switched on.
#include <functional>
#include <stdexcept>
#include <string>

#include "core/json.h"
#include "platform/backend/backend.h"

namespace korvanto {

// Who may run an action.
enum class ShopDataAccess {
  team,       // members of the shop's team only
  openKiosk,  // also guests and other users, but only while the shop's online kiosk is on
  anyone,     // everybody; the action itself asks for what proves the caller's claim
};

// One call, with the shop it names already checked.
struct ShopDataRequest {
  const backend::FunctionCall& call;
  const Json& body;
  std::string storeId;
  std::string databaseId;  // the shop's own database
  bool member = false;     // the caller belongs to the shop's team
  // A client with the server's rights, for the action's own reads and writes.
  const std::shared_ptr<backend::BackendClient>& server() const { return call.server; }
  // Puts a large result into the transfer bucket, readable and deletable by the
  // caller alone (by anybody for a guest); returns the answer {"fileID": id}.
  Json handOver(const Json& result, const std::string& fileName) const;
};

// Thrown by an action: its text becomes the answer's "error".
class ShopDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether a store document is one provisioning wrote: readable by the team it names and
// the only store claiming its database. Its team may edit the fields, so they alone prove
// nothing about whose database it is.
bool provisionedStore(backend::BackendClient& server, const Json& store);

using ShopDataAction = std::function<Json(const ShopDataRequest&)>;

// Adds (or replaces) an action. A body with "uploadJob": true runs the action
// "uploadJob"; every other body names its action under "action".
void addShopDataAction(const std::string& action, ShopDataAccess access, ShopDataAction run);

// Registers the service with its catalogue actions ("loadErrors", "loadDeviceById",
// "loadDevices") under its function id.
void registerShopDataServiceFunction();

}  // namespace korvanto
