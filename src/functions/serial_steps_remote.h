#pragma once
// The serial steps on a shop server: the server has no transaction over several
// documents, so a step holds the shop's lock document (global database, id = the shop's
// database id) while it reads and writes. A lock whose holder died is taken over once its
// time is up.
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
}

namespace korvanto {

class RemoteSerialServer : public SerialServer {
 public:
  struct Timing {
    std::chrono::milliseconds lease{std::chrono::seconds(120)};  // beyond the function's time-out
    std::chrono::milliseconds wait{std::chrono::seconds(30)};
    std::chrono::milliseconds pause{std::chrono::milliseconds(50)};
  };
  // client: the server's rights (API key); admin: the same server's administration.
  RemoteSerialServer(std::shared_ptr<backend::BackendClient> client, backend::RemoteAdmin& admin,
                     Timing timing);
  RemoteSerialServer(std::shared_ptr<backend::BackendClient> client, backend::RemoteAdmin& admin)
      : RemoteSerialServer(std::move(client), admin, Timing{}) {}

  std::shared_ptr<backend::BackendClient> client() override { return client_; }
  std::string databaseTeam(const std::string& database) override;
  void createJournal(const std::string& database) override;
  void exclusive(const std::string& database, const std::function<void()>& work) override;

 private:
  // The lock's "until" this step holds it with, once it got in.
  std::optional<long long> tryLock(const std::string& database, const std::string& holder);
  void unlock(const std::string& database, long long until);

  std::shared_ptr<backend::BackendClient> client_;
  backend::RemoteAdmin& admin_;
  Timing timing_;
};

}  // namespace korvanto
