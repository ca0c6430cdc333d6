#pragma once
// A shop that takes in kiosk jobs and hands jobs to partner workshops: shop number 7,
// three statuses, a fault, a device, a branch and the job and customer counters.
#include <gtest/gtest.h>

#include "functions/shop_fixture.h"
#include "packages/status_repository/models/status.h"
#include "packages/store_repository/models/store.h"

namespace korvanto::test {

class ExternalTest : public ShopTest {
 protected:
  std::string statusNew, statusRepair, statusDone;  // indexes 1, 2, 3
  std::string faultId, deviceId, branchId;

  void SetUp() override {
    ShopTest::SetUp();
    setStore({{"storeNumber", 7},
              {"jobNumber", 41},
              {"customerNumber", 100},
              {"customerCount", 5},
              {"enableExternalKiosk", true}});
    // created out of index order: the portal offers them by index
    statusRepair = add(ids::statuses, {{"name", "In Reparatur"}, {"index", 2}, {"type", 1}});
    statusNew = add(ids::statuses, {{"name", "Neu"}, {"index", 1}, {"type", 0}});
    statusDone = add(ids::statuses, {{"name", "Fertig"}, {"index", 3}, {"type", 7}});
    faultId = add(ids::faults, {{"index", 4}, {"name", "Display"}, {"timesUsed", 2}});
    deviceId = add(ids::devices, {{"group", "Smartphone"},
                                  {"manufacturer", "Acme"},
                                  {"modell", "One"},
                                  {"errorPrices", nullptr},
                                  {"tags", Json::array()}});
    branchId = add(ids::branches, {{"number", 1},
                                   {"name", "Mitte"},
                                   {"street", "Hauptstr. 1"},
                                   {"plz", "10115"},
                                   {"city", "Berlin"},
                                   {"email", "mitte@example.de"},
                                   {"telephoneNumber", "030 1"}});
  }

  void setStore(const Json& values) {
    server->updateDocument(ids::globalDatabase, ids::stores, storeId, values, std::nullopt);
  }
  std::string add(const char* collection, const Json& data) {
    return server->createDocument(shopDb, collection, "unique()", data, std::nullopt)
        .at("$id")
        .get<std::string>();
  }
  Json stored(const char* collection, const std::string& id) {
    return server->getDocument(shopDb, collection, id, {});
  }
  long long count(const char* collection) {
    return server->listDocuments(shopDb, collection, {backend::Query::limit(1)}).total;
  }
  // The shop record as far as these operations read it.
  Store store() {
    Store s;
    s.id = storeId;
    s.storeName = "Werkstatt";
    s.storeSpecificDatabase = shopDb;
    s.storeNumber = 7;
    return s;
  }
  Status status(const std::string& id) {
    return Status::fromEntity(StatusEntity::fromJson(stored(ids::statuses, id)));
  }
  // A signature as the kiosk's upload stores it; staff: one the shop wrote itself.
  std::string signatureFile(bool staff = false) {
    const std::string id = (staff ? "" : "kiosk-") + backend::uniqueId();
    return server->createFile(ids::signatureImages, id, "unterschrift.png", "PNG", std::nullopt)
        .at("$id")
        .get<std::string>();
  }
  // The job as stored, found by the number the kiosk's answer names.
  Json storedJob(const Json& answer) {
    const Json filed = Json::parse(answer.at("newJob").get<std::string>());
    auto list = server->listDocuments(shopDb, ids::jobs,
                                      {backend::Query::equal("number", filed.at("number"))});
    if (list.documents.size() != 1) return Json::object();
    return list.documents.front();
  }
  // The function's answer to a raw body, called as the given client.
  static Json call(const std::shared_ptr<backend::EmbeddedBackend>& as, const char* function,
                   const Json& body) {
    auto execution = backend::Functions(as).createExecution(function, body.dump(), false);
    return Json::parse(execution.at("responseBody").get<std::string>());
  }
};

}  // namespace korvanto::test
