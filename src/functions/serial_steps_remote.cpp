#include "functions/serial_steps_remote.h"

#include <thread>

#include "functions/remote_provisioning.h"
#include "functions/schema.h"
#include "packages/repository_frame/repository_frame.h"
#include "platform/backend/embedded/embedded_backend.h"

namespace korvanto {
namespace {

long long serialRemoteNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

RemoteSerialServer::RemoteSerialServer(std::shared_ptr<backend::BackendClient> client,
                                       backend::RemoteAdmin& admin, Timing timing)
    : client_(std::move(client)), admin_(admin), timing_(timing) {}

std::string RemoteSerialServer::databaseTeam(const std::string& database) {
  const auto stores = client_->listDocuments(
      ids::globalDatabase, ids::stores,
      {backend::Query::limit(2), backend::Query::equal("storeSpecificDatabase", database)});
  for (const auto& s : stores.documents)
    if (s.value("storeSpecificDatabase", std::string()) == database)
      return s.value("teamID", std::string());
  return {};
}

void RemoteSerialServer::createJournal(const std::string& database) {
  const std::string team = databaseTeam(database);
  if (team.empty())
    throw backend::BackendException(404, "database_not_found", "Database not found");
  provisioning::ensureShopCollection(admin_, database, ids::jobSaveJournal, team);
}

void RemoteSerialServer::exclusive(const std::string& database, const std::function<void()>& work) {
  const std::string holder = backend::uniqueId();
  const auto giveUp = std::chrono::steady_clock::now() + timing_.wait;
  for (;;) {
    try {
      client_->createDocument(
          ids::globalDatabase, schema::kSerialLocks, database,
          Json{{"holder", holder}, {"until", serialRemoteNowMs() + timing_.lease.count()}},
          std::vector<std::string>{});
      break;
    } catch (const backend::BackendException& e) {
      if (e.code() != 409) throw;
    }
    // Held: by a running step, or by one that died (its time is up).
    try {
      const Json lock =
          client_->getDocument(ids::globalDatabase, schema::kSerialLocks, database, {});
      if (lock.value("until", 0LL) < serialRemoteNowMs())
        client_->deleteDocument(ids::globalDatabase, schema::kSerialLocks, database);
    } catch (const backend::BackendException& e) {
      if (e.code() != 404) throw;  // given back meanwhile
    }
    if (std::chrono::steady_clock::now() > giveUp)
      throw backend::BackendException(
          503, "general_server_error",
          "Der Shop ist gerade mit einem anderen Schritt beschäftigt. Bitte erneut versuchen.");
    std::this_thread::sleep_for(timing_.pause);
  }
  struct Release {
    RemoteSerialServer& self;
    const std::string& database;
    ~Release() {
      try {
        self.client_->deleteDocument(ids::globalDatabase, schema::kSerialLocks, database);
      } catch (const backend::BackendException&) {
        // Taken over after its time: the lease ends it anyway.
      }
    }
  } release{*this, database};
  work();
}

}  // namespace korvanto
