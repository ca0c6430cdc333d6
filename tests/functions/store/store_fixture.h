#pragma once
// A shop with a complete store document, the owner signed in as admin, and clients
// whose single calls can be made to fail (server faults, lost connection).
#include <atomic>

#include "core/cache.h"
#include "functions/catalogue/recording_client.h"
#include "functions/shop_fixture.h"

namespace korvanto::test {

class FaultyClient : public RecordingClient {
 public:
  using RecordingClient::RecordingClient;
  std::atomic<bool> failUploads{false};
  std::atomic<bool> failSignIn{false};
  std::atomic<int> downloads{0};
  Json createFile(const std::string& bucket, const std::string& id, const std::string& name,
                  const std::string& bytes,
                  const std::optional<std::vector<std::string>>& permissions) override {
    if (failUploads)
      throw backend::BackendException(503, "general_server_error", "Server nicht erreichbar");
    return RecordingClient::createFile(bucket, id, name, bytes, permissions);
  }
  std::string getFileDownload(const std::string& bucket, const std::string& id) override {
    ++downloads;
    return RecordingClient::getFileDownload(bucket, id);
  }
  Json createEmailPasswordSession(const std::string& email, const std::string& password) override {
    if (failSignIn) throw backend::BackendException(0, "", "Keine Verbindung zum Server");
    return RecordingClient::createEmailPasswordSession(email, password);
  }
};

class StoreShopTest : public ShopTest {
 protected:
  void SetUp() override {
    ShopTest::SetUp();
    server->addMembership(teamId, user->caller().userId, {"owner", "admin"});
    server->updateDocument(
        ids::globalDatabase, ids::stores, storeId,
        Json{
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
            {"customSMTP",
             R"({"userName":"mail","password":"geheim","host":"smtp.example.de","port":465,"ssl":true})"},
            {"lexOrganizationId", "org-1"},
            {"bccEmail", "chef@example.de"},
            {"jobNumber", 120000},
            {"customerNumber", 23000},
            {"deliveryNumber", 69999},
            {"invoiceNumber", 1200000}},
        std::nullopt);
    for (const char* key : {"logoID", "logoBytes", "letterId", "letterBytes", "profilePictures"})
      cache().remove(key);
  }
  void TearDown() override {
    for (const char* key : {"logoID", "logoBytes", "letterId", "letterBytes", "profilePictures"})
      cache().remove(key);
    ShopTest::TearDown();
  }
  // Signed in, but in no team and so in no shop.
  std::shared_ptr<backend::EmbeddedBackend> withoutTeam() {
    auto loner = guest();
    server->createUser("allein@example.de", "passwort123", "Allein");
    loner->createEmailPasswordSession("allein@example.de", "passwort123");
    return loner;
  }
  std::shared_ptr<FaultyClient> faulty(std::shared_ptr<backend::BackendClient> inner) {
    return std::make_shared<FaultyClient>(std::move(inner));
  }
  std::string upload(const char* bucket, const std::string& bytes) {
    return server->createFile(bucket, "unique()", "datei", bytes, std::nullopt)
        .at("$id")
        .get<std::string>();
  }
  bool fileExists(const char* bucket, const std::string& id) {
    try {
      server->getFileDownload(bucket, id);
      return true;
    } catch (const backend::BackendException&) {
      return false;
    }
  }
};

}  // namespace korvanto::test
