#pragma once
// A provisioned shop served over the loopback test server, and clients of the remote
// kind signed in as its members. BothBackends runs a test once with the owner's
// embedded client and once with a remote client over the server: same results.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "functions/job/job_fixture.h"
#include "functions/schema.h"
#include "functions/serial_steps_remote.h"
#include "platform/backend/remote/appwrite_test_server.h"
#include "platform/backend/remote/remote_admin.h"
#include "platform/backend/remote/remote_backend.h"

namespace korvanto::test {

// The BackendException the call throws, or nothing.
inline std::optional<backend::BackendException> failureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const backend::BackendException& e) {
    return e;
  }
  return std::nullopt;
}

// The serial steps run as on a real server: in a function runtime beside it, over a
// client with the server's key, under the shop's lock and in a database transaction.
// folder: the server's data folder, to make the lock collection in.
inline void runSerialStepsBesideTheServer(
    AppwriteTestServer& appwrite, backend::EmbeddedBackend& folder,
    RemoteSerialServer::Timing timing = {std::chrono::seconds(5), std::chrono::seconds(30),
                                         std::chrono::milliseconds(10),
                                         std::chrono::seconds(5)}) {
  try {
    folder.createCollection(ids::globalDatabase, schema::kSerialLocks, "serialLocks");
  } catch (const backend::BackendException& e) {
    if (e.code() != 409) throw;
  }
  backend::RemoteBackendClient::Options o;
  o.endpoint = appwrite.endpoint();
  o.projectId = AppwriteTestServer::kProject;
  o.apiKey = AppwriteTestServer::kApiKey;
  o.connectTimeout = std::chrono::seconds(2);
  o.requestTimeout = std::chrono::seconds(10);
  o.retryPause = std::chrono::milliseconds(20);
  appwrite.setRuntime([o, timing](const std::string& functionId,
                                  const backend::FunctionCall& call) -> std::optional<std::string> {
    if (functionId != ids::serialStepsFunction) return std::nullopt;
    auto admin = backend::RemoteAdmin::open({o.endpoint, o.projectId, o.apiKey});
    RemoteSerialServer steps(backend::RemoteBackendClient::open(o), *admin, timing);
    return answerSerialStep(call, steps);
  });
}

inline constexpr const char* kShopOwnerEmail = "inhaber@example.de";
inline constexpr const char* kShopOwnerPassword = "passwort123";

class RemoteShopTest : public JobTest {
 protected:
  std::unique_ptr<AppwriteTestServer> appwrite;

  void SetUp() override {
    JobTest::SetUp();
    appwrite = std::make_unique<AppwriteTestServer>(dir.path());
  }
  void TearDown() override {
    appwrite.reset();
    JobTest::TearDown();
  }

  // Short time-outs and quick reconnects, so that no test waits long.
  backend::RemoteBackendClient::Options options(const std::string& sessionFile = "") const {
    backend::RemoteBackendClient::Options o;
    o.endpoint = appwrite->endpoint();
    o.projectId = AppwriteTestServer::kProject;
    o.sessionFile = sessionFile;
    o.connectTimeout = std::chrono::seconds(2);
    o.requestTimeout = std::chrono::seconds(10);
    o.executionTimeout = std::chrono::seconds(20);
    o.transferTimeout = std::chrono::seconds(20);
    o.retryPause = std::chrono::milliseconds(20);
    o.reconnectDelays = {std::chrono::milliseconds(50), std::chrono::milliseconds(200)};
    o.subscribeWait = std::chrono::seconds(3);
    return o;
  }
  // The serial steps run as on a real server (runSerialStepsBesideTheServer).
  void runStepsOnTheServer() { runSerialStepsBesideTheServer(*appwrite, *server); }
  std::shared_ptr<backend::RemoteBackendClient> remoteGuest() {
    return backend::RemoteBackendClient::open(options());
  }
  std::shared_ptr<backend::RemoteBackendClient> remoteOwner() {
    auto c = remoteGuest();
    c->createEmailPasswordSession(kShopOwnerEmail, kShopOwnerPassword);
    return c;
  }
};

enum class BackendKind { embedded, remote };

class BothBackends : public RemoteShopTest, public ::testing::WithParamInterface<BackendKind> {
 protected:
  // The owner's client of the kind under test; another program of the same owner.
  std::shared_ptr<backend::BackendClient> client;
  std::shared_ptr<backend::BackendClient> secondClient() {
    if (GetParam() == BackendKind::remote) return remoteOwner();
    auto c = guest();
    c->createEmailPasswordSession(kShopOwnerEmail, kShopOwnerPassword);
    return c;
  }

  void SetUp() override {
    RemoteShopTest::SetUp();
    if (GetParam() == BackendKind::remote)
      client = remoteOwner();
    else
      client = user;
  }
  void TearDown() override {
    client.reset();
    RemoteShopTest::TearDown();
  }
};

inline std::string backendKindName(const ::testing::TestParamInfo<BackendKind>& info) {
  return info.param == BackendKind::remote ? "Remote" : "Embedded";
}

}  // namespace korvanto::test
