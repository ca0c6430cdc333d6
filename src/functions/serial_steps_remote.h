#pragma once
// The serial steps on a shop server: the server has no transaction over several
// documents, so a step holds the shop's lock document (global database, id = the shop's
// database id) while it reads and writes. A lock whose holder died is taken over once its
// time is up.
#include <chrono>
#include <memory>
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
  std::shared_ptr<backend::BackendClient> client_;
  backend::RemoteAdmin& admin_;
  Timing timing_;
};

}  // namespace korvanto
