#include "functions/serial_steps_remote.h"

#include <algorithm>
#include <random>
#include <thread>

#include "core/logger.h"
#include "functions/remote_provisioning.h"
#include "functions/schema.h"
#include "packages/repository_frame/repository_frame.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/forwarding_client.h"
#include "platform/backend/remote/remote_backend.h"

namespace korvanto {
namespace {

long long serialRemoteNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

long long serialRemoteUntil(const Json& lock) {
  const auto it = lock.find("until");
  return it != lock.end() && it->is_number() ? it->get<long long>() : 0;
}

// An odd value beyond both the lease and the value read. A few random steps on top keep
// two takers of the same lock apart when a server answers a refused increment as done.
long long serialRemoteNextUntil(long long leaseEnd, long long read) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  const long long spread = static_cast<long long>(random() % 1000) * 2;
  return (std::max(leaseEnd, read + 1) + spread) | 1;
}

class SerialStepsHereClient : public backend::ForwardingClient {
 public:
  SerialStepsHereClient(std::shared_ptr<backend::RemoteBackendClient> keyed,
                        backend::RemoteAdmin& admin)
      : ForwardingClient(keyed), keyed_(std::move(keyed)), admin_(admin) {}

  Json createExecution(const std::string& functionId, const std::string& body,
                       bool async) override {
    if (functionId != ids::serialStepsFunction)
      return ForwardingClient::createExecution(functionId, body, async);
    RemoteSerialServer steps(keyed_, admin_);
    // The server's own rights: no member whose teams would be checked.
    const std::string answer = answerSerialStep({backend::Caller{}, body, keyed_}, steps);
    const std::string now = backend::serverTimestamp();
    return Json{{"$id", backend::uniqueId()},
                {"$createdAt", now},
                {"$updatedAt", now},
                {"functionId", functionId},
                {"status", "completed"},
                {"responseStatusCode", 200},
                {"responseBody", answer},
                {"errors", ""},
                {"duration", 0}};
  }

 private:
  std::shared_ptr<backend::RemoteBackendClient> keyed_;
  backend::RemoteAdmin& admin_;
};

const char* const kSerialRemoteBusy =
    "Der Shop ist gerade mit einem anderen Schritt beschäftigt. Bitte erneut versuchen.";

}  // namespace

RemoteSerialServer::RemoteSerialServer(std::shared_ptr<backend::RemoteBackendClient> client,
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

std::optional<long long> RemoteSerialServer::tryLock(const std::string& database,
                                                     const std::string& holder) {
  const long long now = serialRemoteNowMs();
  std::optional<Json> lock;
  try {
    lock = client_->getDocument(ids::globalDatabase, schema::kSerialLocks, database, {});
  } catch (const backend::BackendException& e) {
    if (e.code() != 404) throw;
  }
  const long long read = lock ? serialRemoteUntil(*lock) : 0;
  if (lock && read % 2 != 0 && read >= now) return std::nullopt;  // a running step holds it
  const long long mine = serialRemoteNextUntil(now + timing_.lease.count(), read);
  try {
    if (!lock) {
      client_->createDocument(ids::globalDatabase, schema::kSerialLocks, database,
                              Json{{"holder", holder}, {"until", mine}},
                              std::vector<std::string>{});
      return mine;
    }
    client_->incrementDocumentAttribute(ids::globalDatabase, schema::kSerialLocks, database,
                                        "until", static_cast<double>(mine - read),
                                        static_cast<double>(mine));
  } catch (const backend::BackendException& e) {
    // Another step came first: it made the lock (409) or moved it on (400 for the bound);
    // a lock deleted meanwhile (404) was given back by an older version of this step.
    if (e.code() == 409 || e.code() == 400 || e.code() == 404) return std::nullopt;
    throw;
  }
  // A server that checks the bound apart from its write answers a refused increment as
  // done: the value read back tells.
  if (serialRemoteUntil(
          client_->getDocument(ids::globalDatabase, schema::kSerialLocks, database, {})) != mine)
    return std::nullopt;
  return mine;
}

void RemoteSerialServer::unlock(const std::string& database, long long until) {
  try {
    client_->incrementDocumentAttribute(ids::globalDatabase, schema::kSerialLocks, database,
                                        "until", 1, static_cast<double>(until + 1));
  } catch (const backend::BackendException&) {
    // Taken over after its time (the bound refuses), or unreachable: the lease ends it.
  }
}

bool RemoteSerialServer::stillHeld(const std::string& database, long long until) {
  return serialRemoteUntil(client_->getDocument(ids::globalDatabase, schema::kSerialLocks,
                                                database, {})) == until;
}

void RemoteSerialServer::rollBack(const std::string& transactionId) {
  try {
    client_->updateTransaction(transactionId, false);
  } catch (const backend::BackendException& e) {
    // Unreachable or already ended: uncommitted, it ends with its idle time-out.
    logger().e("Transaktion " + transactionId + " nicht zurückgerollt: ", e);
  }
}

bool RemoteSerialServer::settle(const std::string& transactionId) {
  const auto giveUp = std::chrono::steady_clock::now() + timing_.settle;
  bool rolledBackHere = false;
  for (;;) {
    std::string status;
    try {
      status = client_->getTransaction(transactionId).at("status").get<std::string>();
    } catch (const backend::BackendException& e) {
      if (e.code() != 0) throw;
    }
    if (status == "committed") return true;
    if (status == "rolled_back" && rolledBackHere) return false;
    if (status == "failed" || status == "rolled_back")
      throw backend::BackendException(
          500, "transaction_failed",
          "Der Schritt wurde nicht ausgeführt: der Server konnte ihn nicht abschließen.");
    if (status == "pending") {
      // The commit has not arrived: rolled back, it never can. Should it arrive first, the
      // server refuses the rollback and the next look finds it committed. The rollback's
      // answer may be lost too: a rolled-back state is this rollback's either way.
      rolledBackHere = true;
      try {
        client_->updateTransaction(transactionId, false);
        continue;
      } catch (const backend::BackendException& e) {
        if (e.code() != 0 && e.code() != 400 && e.code() != 409) throw;
      }
    }
    if (std::chrono::steady_clock::now() > giveUp) {
      logger().e("Ausgang der Transaktion " + transactionId + " unbekannt (" + status + ")");
      throw backend::BackendException(
          0, "general_server_error",
          "Der Server hat den Abschluss des Schritts nicht bestätigt; ob er ausgeführt wurde, "
          "steht nicht fest.");
    }
    std::this_thread::sleep_for(timing_.pause);
  }
}

bool RemoteSerialServer::runCommitted(const std::string& database, long long until,
                                      const StepWork& work, bool last) {
  const std::string id = client_->createTransaction().at("$id").get<std::string>();
  try {
    work(client_->inTransaction(id));
    // A step that outlived its lease may have a successor by now: it does not commit
    // over what that one read.
    if (!stillHeld(database, until))
      throw backend::BackendException(503, "general_server_error", kSerialRemoteBusy);
  } catch (...) {
    rollBack(id);
    throw;
  }
  Json done;
  try {
    done = client_->updateTransaction(id, true);
  } catch (const backend::BackendException& e) {
    // Refused: nothing was written. A document changed beside the step since it read it
    // (409) is read again by the next attempt.
    if (e.code() == 409 && !last) return false;
    if (e.code() != 0) throw;
    return settle(id);
  }
  return done.at("status") == "committed" || settle(id);
}

void RemoteSerialServer::exclusive(const std::string& database, const StepWork& work) {
  const std::string holder = backend::uniqueId();
  const auto giveUp = std::chrono::steady_clock::now() + timing_.wait;
  long long until = 0;
  for (;;) {
    if (const auto got = tryLock(database, holder)) {
      until = *got;
      break;
    }
    if (std::chrono::steady_clock::now() > giveUp)
      throw backend::BackendException(503, "general_server_error", kSerialRemoteBusy);
    std::this_thread::sleep_for(timing_.pause);
  }
  struct Release {
    RemoteSerialServer& self;
    const std::string& database;
    long long until;
    ~Release() { self.unlock(database, until); }
  } release{*this, database, until};
  // A commit that never arrived or met a conflict wrote nothing: the step runs once more.
  for (int attempt = 0; attempt < 2; ++attempt)
    if (runCommitted(database, until, work, attempt > 0)) return;
  // Known not to have happened: no "perhaps written" for the caller.
  throw backend::BackendException(
      503, "general_server_error",
      "Der Schritt wurde nicht ausgeführt: der Server war nicht zu erreichen.");
}

std::shared_ptr<backend::BackendClient> serialStepsHere(
    std::shared_ptr<backend::RemoteBackendClient> keyed, backend::RemoteAdmin& admin) {
  return std::make_shared<SerialStepsHereClient>(std::move(keyed), admin);
}

}  // namespace korvanto
