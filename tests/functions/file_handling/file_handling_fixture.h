#pragma once
// Two shops side by side in one embedded backend, each with a complete store document and a
// signed-in member; the transfer bucket serves both teams. The repository's waits between
// polls are short real pauses, counted.
#include <atomic>
#include <chrono>
#include <thread>

#include "functions/shop_fixture.h"
#include "packages/file_handling_repository/appwrite_file_handling_repository.h"

namespace korvanto::test {

class FileHandlingTest : public ShopTest {
 protected:
  std::string teamB = backend::uniqueId(), dbB = backend::uniqueId(), storeB;
  std::shared_ptr<backend::EmbeddedBackend> userB;
  std::atomic<int> polls{0};

  static Json storeSettings(const std::string& name) {
    return Json{{"storeName", name},
                {"street", "Hauptstr. 1"},
                {"plz", "10115"},
                {"city", "Berlin"},
                {"telephoneNumber", "030 123"},
                {"email", "laden@example.de"},
                {"appColor", "Color.fromARGB(255, 64, 66, 226)"},
                {"secondaryColor", "Color.fromARGB(255, 231, 58, 96)"},
                {"storeNumber", 1},
                {"addCustomerPin", "4711"},
                {"userProfilePics", Json::array()},
                {"customerCount", 0},
                {"supplierCount", 0},
                {"jobNumber", 100}};
  }

  void SetUp() override {
    const std::string a = "team:" + teamId, b = "team:" + teamB;
    std::vector<std::string> rights;
    for (const char* action : {"read", "create", "update", "delete"})
      for (const auto& team : {a, b}) rights.push_back(std::string(action) + "(\"" + team + "\")");
    server->createBucket(ids::transferFiles, "transfer", rights);  // ShopTest's is then ignored
    ShopTest::SetUp();
    server->updateDocument(ids::globalDatabase, ids::stores, storeId, storeSettings("Werkstatt"),
                           std::nullopt);

    server->createTeam(teamB, "Andere Werkstatt");
    server->createDatabase(dbB, "Andere Werkstatt", teamB);
    for (const char* c : ids::shopCollections) server->createCollection(dbB, c, c);
    Json store = storeSettings("Andere Werkstatt");
    store["teamID"] = teamB;
    store["storeSpecificDatabase"] = dbB;
    storeB = server
                 ->createDocument(
                     ids::globalDatabase, ids::stores, "unique()", store,
                     std::vector<std::string>{"read(\"" + b + "\")", "update(\"" + b + "\")"})
                 .at("$id")
                 .get<std::string>();
    userB = member(teamB, "chef@andere.de", {"owner"});
  }

  AppwriteFileHandlingRepository repository(std::shared_ptr<backend::BackendClient> client) {
    return AppwriteFileHandlingRepository(std::move(client), [this](std::chrono::milliseconds) {
      ++polls;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    });
  }
  AppwriteFileHandlingRepository repository() { return repository(user); }

  std::string seed(const std::string& db, const char* collection, Json data,
                   const std::string& id = "unique()") {
    return server->createDocument(db, collection, id, data, std::nullopt)
        .at("$id")
        .get<std::string>();
  }
  std::vector<Json> documents(const std::string& db, const char* collection) {
    return frame::listAllDocuments(backend::Databases(server), db, collection, {},
                                   frame::StopRule::untilTotal);
  }
  Json document(const std::string& db, const char* collection, const std::string& id) {
    return server->getDocument(db, collection, id, {});
  }
  bool fileExists(const std::string& id) {
    try {
      server->getFileDownload(ids::transferFiles, id);
      return true;
    } catch (const backend::BackendException&) {
      return false;
    }
  }
  std::string upload(const Json& payload) {
    return server
        ->createFile(ids::transferFiles, "unique()", "upload.kvx", payload.dump(), std::nullopt)
        .at("$id")
        .get<std::string>();
  }

  // Runs the import function as the client would, to its end; its execution.
  Json runImport(const std::shared_ptr<backend::BackendClient>& client, Json body) {
    backend::Functions functions(client);
    Json execution = functions.createExecution(ids::importFunction, body.dump(), true);
    const std::string id = execution.at("$id");
    EXPECT_TRUE(eventually([&] {
      const std::string status =
          functions.getExecution(ids::importFunction, id).value("status", "");
      return status == "completed" || status == "failed";
    }));
    return functions.getExecution(ids::importFunction, id);
  }
  std::string checkForErrors(const std::shared_ptr<backend::BackendClient>& client,
                             const std::string& executionId) {
    auto answer = frame::callFunction(backend::Functions(client), ids::importFunction,
                                      Json{{"checkForErrors", true}, {"executionId", executionId}});
    return answer.at("errors").get<std::string>();
  }
  Json importBody(const std::string& kvxId, bool overwrite, bool useTemplate = false) {
    return Json{{"targetDatabase", shopDb},   {"storeID", storeId},     {"kvxID", kvxId},
                {"useTemplate", useTemplate}, {"overwrite", overwrite}, {"deleteFile", true}};
  }

  // What the import keeps of a document: data and times, not where it lives or who may read it.
  static Json comparable(Json d) {
    for (const char* key : {"$permissions", "$databaseId", "$collectionId", "storeID"})
      d.erase(key);
    return d;
  }

  std::string failure(const std::function<void()>& f) {
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
};

}  // namespace korvanto::test
