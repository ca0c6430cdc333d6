#pragma once
// A provisioned shop in a private embedded backend: global and shop databases with
// every collection and bucket, the store document, and a signed-in team member.
// The store context points at the shop for the duration of a test.
#include <memory>
#include <string>

#include "core/store_context.h"
#include "functions/server_functions.h"
#include "functions/shop_provisioning.h"
#include "packages/repository_frame/repository_frame.h"
#include "platform/backend/backend_fixture.h"

namespace korvanto::test {

class ShopTest : public BackendTest {
 protected:
  std::string teamId = backend::uniqueId();
  std::string shopDb = backend::uniqueId();
  std::string storeId;
  std::shared_ptr<backend::EmbeddedBackend> user;

  void SetUp() override {
    registerServerFunctions();
    server->createDatabase(ids::globalDatabase, "global", "");
    server->createCollection(ids::globalDatabase, ids::stores, "stores");
    server->createCollection(ids::globalDatabase, ids::imagesToDelete, "imagesToDelete",
                             {"create(\"users\")"});
    const std::string team = "team:" + teamId;
    for (const char* bucket : ids::buckets)
      server->createBucket(bucket, bucket,
                           {"read(\"" + team + "\")", "create(\"" + team + "\")",
                            "update(\"" + team + "\")", "delete(\"" + team + "\")"});
    server->createTeam(teamId, "Werkstatt");
    server->createDatabase(shopDb, "Werkstatt", teamId);
    for (const char* c : ids::shopCollections) server->createCollection(shopDb, c, c);
    provisioning::makeStrict(*server);
    storeId = server
                  ->createDocument(ids::globalDatabase, ids::stores, "unique()",
                                   Json{{"storeName", "Werkstatt"},
                                        {"teamID", teamId},
                                        {"storeSpecificDatabase", shopDb}},
                                   std::vector<std::string>{"read(\"" + team + "\")",
                                                            "update(\"" + team + "\")"})
                  .at("$id")
                  .get<std::string>();
    user = member(teamId, "inhaber@example.de", {"owner"});
    StoreContext::set(shopDb, storeId);
  }
  void TearDown() override { StoreContext::clear(); }

  backend::Databases databases() { return backend::Databases(user); }
  backend::Realtime realtime() { return backend::Realtime(user); }
  backend::Storage storage() { return backend::Storage(user); }

  Json storeDocument() {
    return server->getDocument(ids::globalDatabase, ids::stores, storeId, {});
  }

  // What the program reads of a shop besides its records: the version published in the
  // template database, and the store document's fields as the first-shop set-up writes
  // them (an empty address); `fields` adds to them or changes them.
  // A released version for Windows (the update banner compares against it).
  static Json publishedVersion() {
    Json version = provisioning::appVersionDocument();
    version.update(Json{{"buildNumber", 202411030}, {"windows", true}});
    return version;
  }
  void publishShop(const Json& fields = Json::object()) {
    server->createDatabase(ids::templateDatabase, "templates", "");
    server->createCollection(ids::templateDatabase, ids::appVersions, "appVersion",
                             {"read(\"any\")"});
    provisioning::makeStrict(*server);
    server->createDocument(ids::templateDatabase, ids::appVersions, ids::appVersionDocument,
                           publishedVersion(),
                           std::nullopt);
    Json store = provisioning::storeDocument(
        {.shopName = "Werkstatt", .ownerEmail = "inhaber@example.de"}, teamId, shopDb);
    store.update(fields);
    server->updateDocument(ids::globalDatabase, ids::stores, storeId, store, std::nullopt);
  }
};

}  // namespace korvanto::test
