#pragma once
// A private embedded backend per test: server rights for set-up, guest clients for
// the calls under test.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/backend/embedded/embedded_backend.h"
#include "support/test_env.h"

namespace korvanto::test {

class BackendTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::shared_ptr<backend::EmbeddedBackend> server =
      backend::EmbeddedBackend::open(dir.path(), {false})->elevated();

  std::shared_ptr<backend::EmbeddedBackend> guest() {
    return backend::EmbeddedBackend::open(dir.path(), {false});
  }

  // Writes as into a shop made before strict mode, whose documents may hold keys of their
  // own or values a server would refuse.
  void asOldShop(const std::function<void()>& write) {
    const bool strict = server->strictSchema();
    server->setStrictSchema(false);
    try {
      write();
    } catch (...) {
      server->setStrictSchema(strict);
      throw;
    }
    server->setStrictSchema(strict);
  }

  // A client signed in as a new member of the team.
  std::shared_ptr<backend::EmbeddedBackend> member(const std::string& team,
                                                   const std::string& email,
                                                   std::vector<std::string> roles = {}) {
    auto id = server->createUser(email, "passwort123", "Erika Muster");
    server->addMembership(team, id, roles);
    auto c = guest();
    c->createEmailPasswordSession(email, "passwort123");
    return c;
  }
};

// Waits until the condition holds or the time is up. The limit only ends a failing
// test: generous, so that a loaded machine passes where the code is right.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

}  // namespace korvanto::test
