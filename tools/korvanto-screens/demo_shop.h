#pragma once
// A demo shop in a data folder of its own: the shop's database with every collection,
// a signed-in owner, and catalogue records from a seeded generator, the same on every
// run.
#include <memory>
#include <string>

#include "core/json.h"
#include "platform/backend/embedded/embedded_backend.h"

namespace korvanto::screens {

struct DemoShop {
  std::shared_ptr<backend::EmbeddedBackend> server;  // server rights
  std::shared_ptr<backend::EmbeddedBackend> owner;   // the signed-in owner
  std::shared_ptr<backend::EmbeddedBackend> guest;   // no session: every read fails
  std::string databaseId;
  std::string storeId;

  // Writes a record into the shop's database with server rights; returns its id.
  std::string create(const char* collection, const Json& data) const;
};

// Provisions the shop in folder and points the store context at it.
DemoShop makeDemoShop(const std::string& folder, unsigned seed = 20241214);

}  // namespace korvanto::screens
