/*
 * Exercises realtime delivery on an embedded backend: which messages a subscription gets, how
 * their events are named, who may see them, how long a client lives, and whether writes from
 * another process arrive. Messages come in asynchronously, so callbacks store them in a locked
 * inbox and the test polls until the expected number is there before reading. Silence is checked
 * by waiting a moment longer and finding the inbox still empty. For the second process the test
 * starts its own executable again, filtered to the one test that writes.
 */
#include <QCoreApplication>
#include <QProcess>
#include <cstdlib>
#include <mutex>

#include "backend_fixture.h"

namespace korvanto::test {
namespace {

// Collects messages from the callback while the test thread reads them, hence the lock in each
// method. Declare it before the subscriptions that use it, so that it is destroyed after them.
struct Inbox {
  std::mutex mutex;
  std::vector<backend::RealtimeMessage> messages;
  // The returned function holds a bare pointer to this inbox, so the inbox must neither move nor
  // die while a subscription can still call it.
  backend::RealtimeCallback callback() {
    return [this](const backend::RealtimeMessage& m) {
      std::lock_guard lock(mutex);
      messages.push_back(m);
    };
  }
  size_t size() {
    std::lock_guard lock(mutex);
    return messages.size();
  }
  // Returns a copy, because a reference into the vector could dangle once the lock is released and
  // another message is appended. An index past the end throws.
  backend::RealtimeMessage at(size_t i) {
    std::lock_guard lock(mutex);
    return messages.at(i);
  }
};

bool has(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

class RealtimeTest : public BackendTest {
 protected:
  void SetUp() override {
    server->createTeam("shopA", "A");
    server->createTeam("shopB", "B");
    server->createDatabase("db", "db", "shopA");
    server->createCollection("db", "c", "c");
  }
};

TEST_F(RealtimeTest, EventsNamedAsTheServerNamesThem) {
  auto a = member("shopA", "a@example.de");
  auto b = member("shopB", "b@example.de");
  Inbox mine, single, outsider, closed;
  auto s1 = a->subscribe({"databases.db.collections.c.documents"}, mine.callback());
  // Subscribes to the same channel as the first shop and to the general one, so only the missing
  // rights can keep this inbox empty.
  auto s3 =
      b->subscribe({"databases.db.collections.c.documents", "documents"}, outsider.callback());
  auto s4 = a->subscribe({"documents"}, closed.callback());
  // Closed before the first write, so even the create event must not arrive here.
  s4->close();
  auto doc = a->createDocument("db", "c", "unique()", {{"name", "x"}}, std::nullopt);
  const std::string id = doc["$id"];
  // The document's id is known only after the create, so this subscription sees two of the three
  // events: update and delete.
  auto s2 = a->subscribe({"databases.db.collections.c.documents." + id}, single.callback());
  a->updateDocument("db", "c", id, {{"name", "y"}}, std::nullopt);
  a->deleteDocument("db", "c", id);

  ASSERT_TRUE(eventually([&] { return mine.size() == 3; }));
  const std::string base = "databases.db.collections.c.documents.";
  const char* actions[] = {"create", "update", "delete"};
  for (int i = 0; i < 3; ++i) {
    auto m = mine.at(i);
    EXPECT_TRUE(has(m.events, base + id + "." + actions[i]));
    EXPECT_TRUE(has(m.events, base + "*." + actions[i]));
    EXPECT_TRUE(has(m.events, std::string("databases.*.collections.*.documents.*.") + actions[i]));
    EXPECT_TRUE(has(m.channels, "documents"));
    EXPECT_TRUE(has(m.channels, base + id));
    EXPECT_EQ(m.payload["$id"], id);
  }
  EXPECT_EQ(mine.at(2).payload["name"], "y");  // a deleted document arrives as its last content
  ASSERT_TRUE(eventually([&] { return single.size() == 2; }));
  // The wait gives a wrongly delivered message time to arrive; without it the empty inboxes would
  // prove little.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(outsider.size(), 0u);  // another shop's user sees nothing
  EXPECT_EQ(closed.size(), 0u);
  s1->close();
  // Closing a second time must do no harm.
  s1->close();
}

// A worker joining, changing roles and leaving is told to the team, named as the server
// names membership events; another shop's user hears nothing of it.
TEST_F(RealtimeTest, MembershipChangesReachTheTeamOnly) {
  auto a = member("shopA", "a@example.de");
  auto b = member("shopB", "b@example.de");
  Inbox team, outsider;
  auto s1 = a->subscribe({"memberships"}, team.callback());
  auto s2 = b->subscribe({"memberships"}, outsider.callback());
  const std::string id = server->createUser("neu@example.de", "passwort123", "Neu");
  server->addMembership("shopA", id, {});
  // The same user added again with other roles counts as an update, not as a second membership;
  // deleting the user then ends it. That makes the three events below.
  server->addMembership("shopA", id, {"admin"});
  server->deleteUser(id);

  ASSERT_TRUE(eventually([&] { return team.size() == 3; }));
  const char* actions[] = {"create", "update", "delete"};
  // The membership's id is taken from the first message. If it were missing there, the default
  // gives an empty string and the next assertion stops the test.
  const std::string membership = team.at(0).payload.value("$id", "");
  ASSERT_FALSE(membership.empty());
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(actions[i]);
    const auto m = team.at(i);
    EXPECT_TRUE(has(m.events, "teams.shopA.memberships." + membership + "." + actions[i]));
    EXPECT_TRUE(has(m.events, std::string("teams.*.memberships.*.") + actions[i]));
    EXPECT_TRUE(has(m.channels, "memberships." + membership));
    EXPECT_EQ(m.payload.value("userId", ""), id);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(outsider.size(), 0u);
}

// A client kept alive only by its own callback ends cleanly, and the folder opens again.
TEST(RealtimeLifetime, LastClientHeldByACallback) {
  TempDir folder;
  for (int round = 0; round < 2; ++round) {
    std::atomic<int> got{0};
    auto writer = backend::EmbeddedBackend::open(folder.path(), {false})->elevated();
    // The second round opens the same folder, where the database and collection already exist.
    if (round == 0) {
      writer->createDatabase("db", "db", "");
      writer->createCollection("db", "c", "c");
    }
    std::shared_ptr<backend::Subscription> sub;
    {
      auto holder = backend::EmbeddedBackend::open(folder.path(), {false})->elevated();
      // The callback owns a copy of the client. When the block ends, the local pointer goes and
      // that copy keeps the client alive.
      sub = holder->subscribe({"documents"},
                              [holder, &got](const backend::RealtimeMessage&) { ++got; });
    }
    writer->createDocument("db", "c", "unique()", Json{{"round", round}}, std::nullopt);
    ASSERT_TRUE(eventually([&] { return got == 1; })) << round;
    // The writer goes first, so that the client inside the callback is the last one the test holds
    // when the subscription is closed.
    writer.reset();
    sub->close();
    sub.reset();
    std::this_thread::sleep_for(
        std::chrono::milliseconds(300));  // the dispatcher lets go of the last client
  }
}

// The second program: writes into the folder named by KORVANTO_PEER_DIR.
TEST(RealtimePeer, WritesDocuments) {
  const char* folder = std::getenv("KORVANTO_PEER_DIR");
  if (!folder) GTEST_SKIP() << "only run as the second process";
  auto server = backend::EmbeddedBackend::open(folder, {false})->elevated();
  server->createDocument("db", "c", "fromPeer", {{"name", "Unterschrift"}}, std::nullopt);
}

TEST_F(RealtimeTest, ReachesAnotherProcessOnTheSameFolder) {
  auto a = member("shopA", "a@example.de");
  Inbox inbox;
  auto sub = a->subscribe({"databases.db.collections.c.documents"}, inbox.callback());
  QProcess peer;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KORVANTO_PEER_DIR", QString::fromStdString(dir.path()));
  peer.setProcessEnvironment(env);
  // The filter limits the second process to the writing test, so it does not start a further
  // process itself.
  peer.start(QCoreApplication::applicationFilePath(),
             {"--gtest_filter=RealtimePeer.WritesDocuments"});
  ASSERT_TRUE(peer.waitForFinished(30000));
  ASSERT_EQ(peer.exitCode(), 0) << peer.readAllStandardOutput().toStdString();
  // A skipped test would also exit with 0, so it is the message that proves the peer wrote.
  ASSERT_TRUE(eventually([&] { return inbox.size() == 1; }));
  EXPECT_EQ(inbox.at(0).payload["name"], "Unterschrift");
}

}  // namespace
}  // namespace korvanto::test
