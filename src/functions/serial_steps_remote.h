#pragma once
// The serial steps on a shop server. A step holds the shop's lock document (global
// database, id = the shop's database id) while it reads and writes, so no other step of
// the shop comes in between; a lock whose holder died is taken over once its time is up.
// Its writes are staged in one database transaction of the server and committed at its
// end, so a step that breaks off (an error, a lost connection, a runtime that died)
// leaves nothing of itself. A commit whose answer was lost is looked up, never sent again.
//
// The server offers no conditional write but a bounded increment, applied only when the
// result stays within the bound: the lock's "until" (milliseconds) is changed by nothing
// else. It is odd while held and even once given back, and only ever grows; taking the
// lock moves it from the value read to a larger odd one with exactly that as the bound,
// so of two takers that read the same value only one gets in, and a holder whose time
// ran out cannot give back its successor's lock. "holder" names the step that made the
// document, for support.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "functions/serial_steps.h"

namespace korvanto::backend {
class RemoteAdmin;
class RemoteBackendClient;
}

namespace korvanto {

class RemoteSerialServer : public SerialServer {
 public:
  struct Timing {
    std::chrono::milliseconds lease{std::chrono::seconds(120)};  // beyond the function's time-out
    std::chrono::milliseconds wait{std::chrono::seconds(30)};
    std::chrono::milliseconds pause{std::chrono::milliseconds(50)};
    // How long the fate of a commit whose answer was lost is looked for.
    std::chrono::milliseconds settle{std::chrono::seconds(30)};
  };
  // client: the server's rights (API key); admin: the same server's administration.
  RemoteSerialServer(std::shared_ptr<backend::RemoteBackendClient> client,
                     backend::RemoteAdmin& admin, Timing timing);
  RemoteSerialServer(std::shared_ptr<backend::RemoteBackendClient> client,
                     backend::RemoteAdmin& admin)
      : RemoteSerialServer(std::move(client), admin, Timing{}) {}

  std::string databaseTeam(const std::string& database) override;
  void createJournal(const std::string& database) override;
  void exclusive(const std::string& database, const StepWork& work) override;

 private:
  // The lock's "until" this step holds it with, once it got in.
  std::optional<long long> tryLock(const std::string& database, const std::string& holder);
  void unlock(const std::string& database, long long until);
  bool stillHeld(const std::string& database, long long until);
  // Runs work in one transaction and commits it; false when nothing was written and the
  // step may run again (the commit never arrived, or met a conflict and this is not the
  // last attempt).
  bool runCommitted(const std::string& database, long long until, const StepWork& work,
                    bool last);
  // What became of a commit whose answer was lost: true once committed; false when it
  // was rolled back here before it arrived; throws when it failed or stays unknown.
  bool settle(const std::string& transactionId);
  void rollBack(const std::string& transactionId);

  std::shared_ptr<backend::RemoteBackendClient> client_;
  backend::RemoteAdmin& admin_;
  Timing timing_;
};

// A client with the server's key whose serial steps run here, in this process, as the
// function runtime beside the server runs them; every other call goes to the server. For
// the administration tool: the runtime serves a step only for a signed-in member, and a
// key is none.
std::shared_ptr<backend::BackendClient> serialStepsHere(
    std::shared_ptr<backend::RemoteBackendClient> keyed, backend::RemoteAdmin& admin);

}  // namespace korvanto
