// A server that answers badly, late or not at all: a clear German error, nothing
// hangs, reads alone are tried again.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "platform/backend/remote/remote_fixture.h"

namespace korvanto::test {
namespace {

using backend::BackendException;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

std::string httpAnswer(const std::string& statusLine, const std::string& type,
                       const std::string& body, std::size_t announced = 0) {
  return "HTTP/1.1 " + statusLine + "\r\nContent-Type: " + type +
         "\r\nContent-Length: " + std::to_string(announced ? announced : body.size()) + "\r\n\r\n" +
         body;
}

class RemoteFaults : public RemoteShopTest {
 protected:
  QTemporaryDir sessionDir_;
  std::shared_ptr<backend::RemoteBackendClient> impatientOwner() {
    // Signed in with patience (password hashing is slow on a loaded machine); the
    // impatient client takes over the stored session.
    auto o = options();
    o.sessionFile = (sessionDir_.path() + "/session").toStdString();
    backend::RemoteBackendClient::open(o)->createEmailPasswordSession(kShopOwnerEmail,
                                                                      kShopOwnerPassword);
    o.requestTimeout = kImpatience;
    return backend::RemoteBackendClient::open(o);
  }
  static constexpr milliseconds kImpatience{800};
};

TEST_F(RemoteFaults, BrokenAnswersGiveAGermanErrorWithinBoundedTime) {
  auto owner = impatientOwner();
  const auto docId = create(ids::statuses, Json{{"name", "Neu"}}).at("$id").get<std::string>();
  const std::string unreachable = "Keine Verbindung zum Server 127.0.0.1: ";
  struct Case {
    const char* what;
    RawAnswer answer;
    int code;
    std::string message;
    // A read is tried again only after a lost connection. A connection closed before any
    // answer may also be tried again by libcurl itself when it was a reused one: not
    // counted (-1).
    int readAttempts;
  };
  const Case cases[] = {
      {"no answer",
       {"", true},
       0,
       unreachable + "Der Server hat nicht rechtzeitig geantwortet.",
       1},
      {"error page",
       {httpAnswer("500 Internal Server Error", "text/html", "<h1>Server Error</h1>")},
       500,
       "Der Server hat einen Fehler gemeldet (HTTP 500). Bitte später erneut versuchen.",
       1},
      {"not JSON",
       {httpAnswer("200 OK", "text/html", "<html>Willkommen</html>")},
       0,
       "Der Server hat eine unverständliche Antwort gesendet.",
       1},
      {"cut short",
       {httpAnswer("200 OK", "application/json", "{\"$id\":\"ab", 1000)},
       0,
       unreachable + "Die Verbindung wurde unterbrochen.",
       3},
      {"closed at once", {""}, 0, unreachable + "Die Verbindung wurde unterbrochen.", -1},
      {"no HTTP at all",
       {"SSH-2.0-OpenSSH\r\n\r\n"},
       0,
       unreachable + "Die Antwort des Servers ist unverständlich.",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::atomic<int> attempts{0};
    appwrite->setFault([&](const ServerRequest& r) -> std::optional<RawAnswer> {
      if (r.path.find("/documents") == std::string::npos) return std::nullopt;
      ++attempts;
      return c.answer;
    });
    const auto start = steady_clock::now();
    const auto read = failureOf([&] { owner->getDocument(shopDb, ids::statuses, docId, {}); });
    // Bounded by the client's own time-out per attempt, never by the server's silence (it
    // holds a silent connection for good); the margin is wide so that a busy machine passes.
    const auto waited = steady_clock::now() - start;
    if (c.answer.silent) {
      EXPECT_GE(waited, kImpatience);
    }
    EXPECT_LT(waited, 10 * kImpatience * std::max(1, c.readAttempts));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->code(), c.code);
    EXPECT_EQ(read->message(), c.message);
    if (c.readAttempts >= 0) {
      EXPECT_EQ(attempts, c.readAttempts);
    }

    attempts = 0;
    const auto write = failureOf([&] {
      owner->updateDocument(shopDb, ids::statuses, docId, Json{{"name", "x"}}, {});
    });
    ASSERT_TRUE(write);
    EXPECT_EQ(write->message(), c.message);
    if (c.readAttempts >= 0) {
      EXPECT_EQ(attempts, 1);  // a write may have happened: not sent twice
    }
  }
  appwrite->setFault(nullptr);
  EXPECT_EQ(owner->getDocument(shopDb, ids::statuses, docId, {}).at("name"), "Neu");
}

TEST_F(RemoteFaults, AGatewayErrorIsWaitedOutForReadsOnly) {
  auto owner = remoteOwner();
  const auto docId = create(ids::statuses, Json{{"name", "Neu"}}).at("$id").get<std::string>();
  std::atomic<int> refused{0};
  appwrite->setFault([&](const ServerRequest&) -> std::optional<RawAnswer> {
    if (refused.fetch_add(1) > 0) return std::nullopt;
    return RawAnswer{httpAnswer("503 Service Unavailable", "text/html", "<h1>503</h1>")};
  });
  EXPECT_EQ(owner->getDocument(shopDb, ids::statuses, docId, {}).at("name"), "Neu");
  EXPECT_EQ(refused, 2);
  refused = 0;
  const auto write = failureOf([&] {
    owner->updateDocument(shopDb, ids::statuses, docId, Json{{"name", "x"}}, {});
  });
  ASSERT_TRUE(write);
  EXPECT_EQ(write->code(), 503);
  EXPECT_EQ(get(ids::statuses, docId).at("name"), "Neu");
}

TEST_F(RemoteFaults, AServerThatIsNotThereFailsAtOnce) {
  // A port nobody listens on any more.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  auto o = options();
  o.endpoint = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/v1";
  // Long waits configured: a refused connection must end the call at once, not by them
  // (the margin is wide so that a busy machine passes).
  o.connectTimeout = o.requestTimeout = o.subscribeWait = std::chrono::seconds(60);
  auto client = backend::RemoteBackendClient::open(o);

  auto start = steady_clock::now();
  const auto failure = failureOf([&] { client->getAccount(); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code(), 0);
  EXPECT_EQ(failure->message(),
            "Keine Verbindung zum Server 127.0.0.1: Der Server ist nicht erreichbar.");
  EXPECT_LT(steady_clock::now() - start, o.connectTimeout / 2);
  // Realtime does not wait for a server that is not there either.
  start = steady_clock::now();
  auto sub = backend::Realtime(client).subscribe({"documents"}, [](const auto&) {});
  sub->close();
  EXPECT_LT(steady_clock::now() - start, o.subscribeWait / 2);
}

}  // namespace
}  // namespace korvanto::test
