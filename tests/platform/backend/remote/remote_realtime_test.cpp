// Realtime over the WebSocket of the loopback server: changes of one program reach
// another's streams at once, a lost socket comes back and its streams reload, and a
// signed-out client hears nothing more of the shop.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "packages/repository_frame/repository_frame.h"
#include "platform/backend/remote/remote_fixture.h"

namespace korvanto::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// What a subscription received, with the time it arrived.
struct RemoteInbox {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::pair<backend::RealtimeMessage, steady_clock::time_point>> messages;

  backend::RealtimeCallback callback() {
    return [this](const backend::RealtimeMessage& m) {
      std::lock_guard lock(mutex);
      messages.emplace_back(m, steady_clock::now());
      arrived.notify_all();
    };
  }
  // The first message after index `from` that satisfies the test, within the limit.
  std::optional<std::pair<backend::RealtimeMessage, steady_clock::time_point>> await(
      const std::function<bool(const backend::RealtimeMessage&)>& test, std::size_t from = 0,
      milliseconds limit = milliseconds(30000)) {
    std::unique_lock lock(mutex);
    std::optional<std::pair<backend::RealtimeMessage, steady_clock::time_point>> found;
    arrived.wait_for(lock, limit, [&] {
      for (std::size_t i = from; i < messages.size(); ++i)
        if (test(messages[i].first)) {
          found = messages[i];
          return true;
        }
      return false;
    });
    return found;
  }
  std::size_t size() {
    std::lock_guard lock(mutex);
    return messages.size();
  }
};

bool isRemoteReload(const backend::RealtimeMessage& m) {
  return m.events.empty() && m.payload.is_object() && m.payload.empty();
}

std::function<bool(const backend::RealtimeMessage&)> aboutDocument(const std::string& id) {
  return [id](const backend::RealtimeMessage& m) { return m.payload.value("$id", "") == id; };
}

class RemoteRealtime : public RemoteShopTest {};

TEST_F(RemoteRealtime, AWriteOfOneProgramReachesAnothersStream) {
  auto a = remoteOwner();
  auto b = remoteOwner();
  RemoteInbox statuses, faults;
  auto onStatuses = backend::Realtime(b).subscribe(
      {frame::collectionChannel(shopDb, ids::statuses)}, statuses.callback());
  auto onFaults = backend::Realtime(b).subscribe({frame::collectionChannel(shopDb, ids::faults)},
                                                 faults.callback());

  const auto id = backend::Databases(a)
                      .createDocument(shopDb, ids::statuses, "unique()", Json{{"name", "Neu"}})
                      .at("$id")
                      .get<std::string>();
  const auto got = statuses.await(aboutDocument(id));
  ASSERT_TRUE(got);
  const auto& events = got->first.events;
  EXPECT_NE(std::find(events.begin(), events.end(),
                      "databases." + shopDb + ".collections." + ids::statuses + ".documents." + id +
                          ".create"),
            events.end());
  EXPECT_EQ(got->first.payload.at("name"), "Neu");
  EXPECT_FALSE(got->first.timestamp.empty());

  // Another collection's subscriber hears nothing of it; a closed one nothing more. The
  // socket delivers in order: once a later write has arrived, an earlier one would have.
  onStatuses->close();
  const auto before = statuses.size();
  backend::Databases(a).updateDocument(shopDb, ids::statuses, id, Json{{"name", "Alt"}});
  const auto later = backend::Databases(a)
                         .createDocument(shopDb, ids::faults, "unique()", Json{{"name", "Akku"}})
                         .at("$id")
                         .get<std::string>();
  ASSERT_TRUE(faults.await(aboutDocument(later)));
  EXPECT_FALSE(faults.await(aboutDocument(id), 0, milliseconds(0)));
  EXPECT_EQ(statuses.size(), before);
  onFaults->close();
}

TEST_F(RemoteRealtime, AfterTheServerDropsTheSocketStreamsAreToldToReload) {
  auto a = remoteOwner();
  auto b = remoteOwner();
  std::mutex m;
  std::vector<std::optional<Job>> seen;
  AppwriteJobRepository jobs(b);
  auto stream = jobs.job([&](std::optional<Job> j) {
    std::lock_guard lock(m);
    seen.push_back(std::move(j));
  });
  RemoteInbox raw;
  auto sub =
      backend::Realtime(b).subscribe({frame::collectionChannel(shopDb, ids::jobs)}, raw.callback());
  ASSERT_TRUE(eventually([&] { return appwrite->realtimeConnections() == 1; }));

  appwrite->dropRealtime();
  // Whatever was written while the socket was gone is unknown: reload.
  ASSERT_TRUE(raw.await(isRemoteReload, 0, milliseconds(5000)));
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(m);
    return seen.size() == 1 && !seen[0];
  }));
  EXPECT_EQ(appwrite->realtimeConnections(), 1);

  // And the socket carries changes again.
  const auto from = raw.size();
  const auto id =
      backend::Databases(a)
          .createDocument(shopDb, ids::jobs, "unique()", jobWith("88").toEntity().toJson())
          .at("$id")
          .get<std::string>();
  ASSERT_TRUE(raw.await(aboutDocument(id), from));
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(m);
    return std::any_of(seen.begin(), seen.end(),
                       [&](const std::optional<Job>& j) { return j && j->id == id; });
  }));
  stream.cancel();
  sub->close();
}

TEST_F(RemoteRealtime, AChannelBeyondTheSocketsOnesOpensItAgainAndKeepsTheOthers) {
  auto b = remoteOwner();
  RemoteInbox statuses, teams;
  auto onStatuses = backend::Realtime(b).subscribe(
      {frame::collectionChannel(shopDb, ids::statuses)}, statuses.callback());
  auto onTeams = backend::Realtime(b).subscribe({"teams"}, teams.callback());
  // The earlier subscriber may have missed something while the socket changed.
  ASSERT_TRUE(statuses.await(isRemoteReload));
  EXPECT_EQ(teams.size(), 0u);
  ASSERT_TRUE(eventually([&] { return appwrite->realtimeConnections() == 1; }));
  const auto id = create(ids::statuses, Json{{"name", "Neu"}}).at("$id").get<std::string>();
  EXPECT_TRUE(statuses.await(aboutDocument(id)));
  onTeams->close();
  onStatuses->close();
}

TEST_F(RemoteRealtime, ASignedOutProgramHearsNothingMoreOfTheShop) {
  auto b = remoteOwner();
  RemoteInbox inbox;
  auto sub = backend::Realtime(b).subscribe({frame::collectionChannel(shopDb, ids::statuses)},
                                            inbox.callback());
  const auto first = create(ids::statuses, Json{{"name", "Vorher"}}).at("$id").get<std::string>();
  ASSERT_TRUE(inbox.await(aboutDocument(first)));

  b->deleteSession("current");
  // The socket is opened again as a guest; its subscribers reload once.
  ASSERT_TRUE(inbox.await(isRemoteReload));
  const auto after = create(ids::statuses, Json{{"name", "Nachher"}}).at("$id").get<std::string>();
  EXPECT_FALSE(inbox.await(aboutDocument(after), 0, milliseconds(600)));
  sub->close();
}

}  // namespace
}  // namespace korvanto::test
