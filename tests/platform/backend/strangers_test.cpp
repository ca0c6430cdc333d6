/*
 * Plays several clients against one embedded backend and pins the exact code each refusal carries.
 * The fixture's server prepares accounts, teams and buckets, then clients with fewer rights act on
 * them; the data folder test instead opens a backend of its own in a subfolder. Refusals come back
 * from failure() as pairs of code and type, which tests compare as plain values. Events arrive
 * through callbacks into an Inbox per subscriber, so subscriptions must exist before the files are
 * created, and the expected deliveries are waited for before the silence of the others is checked.
 */
#include <sys/stat.h>

#include <QFile>
#include <atomic>
#include <mutex>
#include <thread>

#include "backend_fixture.h"

// Accounts of another team, accounts in no team and guests against the shop's sign-in,
// files and events.

namespace korvanto::test::strangers {
namespace {

// Gives {0, ""} when f returns normally, so a call that wrongly succeeds shows up as code 0. Only
// BackendException is caught; another exception type passes through to the caller.
std::pair<int, std::string> failure(const std::function<void()>& f) {
  try {
    f();
  } catch (const backend::BackendException& e) {
    return {e.code(), e.type()};
  }
  return {0, ""};
}

// The callback keeps a pointer to its Inbox, so an Inbox must outlive the subscription it is given
// to and stay at its address.
struct Inbox {
  std::mutex mutex;
  std::vector<std::string> files;  // ids of the files the events were about
  backend::RealtimeCallback callback() {
    return [this](const backend::RealtimeMessage& m) {
      std::lock_guard lock(mutex);
      // An event without an id is stored as an empty string, so it still counts in the size and
      // emptiness checks.
      files.push_back(m.payload.value("$id", std::string()));
    };
  }
  // Returns a copy made under the lock, so callers can inspect it while further events arrive.
  std::vector<std::string> seen() {
    std::lock_guard lock(mutex);
    return files;
  }
};

class Strangers : public BackendTest {};

TEST_F(Strangers, ParallelGuessesNeverPassTheLimit) {
  server->createUser("ziel@example.de", "passwort123", "Ziel");
  std::atomic<int> invalid{0}, limited{0}, other{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t)
    threads.emplace_back([&] {
      auto client = guest();
      for (int i = 0; i < 3; ++i) {
        auto [code, type] =
            failure([&] { client->createEmailPasswordSession("ziel@example.de", "falsch123"); });
        // Code and type must both match; a 401 of another type is counted in other and fails the
        // test.
        if (code == 401 && type == "user_invalid_credentials")
          ++invalid;
        else if (code == 429 && type == "general_rate_limit_exceeded")
          ++limited;
        else
          ++other;
      }
    });
  for (auto& t : threads) t.join();
  // 16 threads with 3 guesses each make 48 attempts: 10 are checked and refused as wrong, the
  // remaining 38 are limited. An eleventh 401 would mean that two threads had passed the limit on
  // the same count.
  EXPECT_EQ(invalid, 10);
  EXPECT_EQ(limited, 38);
  EXPECT_EQ(other, 0);
  // the right password is not checked either until the hour is over
  EXPECT_EQ(
      failure([&] { guest()->createEmailPasswordSession("ziel@example.de", "passwort123"); }).first,
      429);
}

TEST_F(Strangers, UnknownAddressAnswersLikeAWrongPasswordAndCounts) {
  server->createUser("bekannt@example.de", "passwort123", "Bekannt");
  auto wrong =
      failure([&] { guest()->createEmailPasswordSession("bekannt@example.de", "x1234567"); });
  auto unknown =
      failure([&] { guest()->createEmailPasswordSession("unbekannt@example.de", "x1234567"); });
  EXPECT_EQ(wrong, std::make_pair(401, std::string("user_invalid_credentials")));
  // Compares code and type together, so neither tells a caller whether the address has an account.
  EXPECT_EQ(unknown, wrong);
  // unknown addresses are limited like known ones
  for (int i = 1; i < 10; ++i)
    failure([&] { guest()->createEmailPasswordSession("unbekannt@example.de", "x1234567"); });
  // The attempt stored in unknown was the first and the loop, starting at 1, adds nine, so this is
  // the eleventh for the address.
  EXPECT_EQ(failure([&] {
              guest()->createEmailPasswordSession("unbekannt@example.de", "x1234567");
            }).first,
            429);
}

// A path that cannot be read gives 0, which matches neither 0700 nor 0600, so a missing file fails
// the comparison.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

TEST_F(Strangers, OnlyTheOwnerMayReadTheDataFolder) {
  const std::string folder = dir.path() + "/daten";
  // A strict umask such as 077 would strip the group and other bits by itself and hide a file
  // created with too wide a mode. The umask belongs to the whole process, hence the restore at the
  // end.
  const mode_t before = ::umask(0);  // the modes must not depend on the umask
  {
    auto admin = backend::EmbeddedBackend::open(folder, {false})->elevated();
    admin->createBucket("pics", "pics", {});
    admin->createFile("pics", "bild", "bild.jpg", "jpeg", std::nullopt);
    admin->createTeam("t", "t");  // a write, so the WAL exists
    for (const char* path : {"", "/files", "/files/pics"})
      EXPECT_EQ(modeOf(folder + path), 0700u) << path;
    // The -wal and -shm files are checked while admin is open, because SQLite normally removes
    // them when the last connection closes.
    for (const char* path :
         {"/backend.sqlite", "/backend.sqlite-wal", "/backend.sqlite-shm", "/files/pics/bild"})
      EXPECT_EQ(modeOf(folder + path), 0600u) << path;
  }
  // a folder left readable by an earlier version is closed when opened
  for (const char* path : {"", "/files", "/files/pics"}) ::chmod((folder + path).c_str(), 0755);
  for (const char* path : {"/backend.sqlite", "/files/pics/bild"})
    ::chmod((folder + path).c_str(), 0644);
  {
    // admin went out of scope before the modes were widened, so this open has to narrow them
    // again.
    auto again = backend::EmbeddedBackend::open(folder, {false})->elevated();
    for (const char* path : {"", "/files", "/files/pics"})
      EXPECT_EQ(modeOf(folder + path), 0700u) << path;
    for (const char* path : {"/backend.sqlite", "/files/pics/bild"})
      EXPECT_EQ(modeOf(folder + path), 0600u) << path;
    EXPECT_EQ(again->getFileDownload("pics", "bild"), "jpeg") << "still readable by the owner";
  }
  ::umask(before);
}

// The shop's bucket carries the shop team's rights; a hand-over file is granted to one
// account of its own.
class StrangerFiles : public Strangers {
 protected:
  void SetUp() override {
    server->createTeam("shopA", "A");
    server->createTeam("shopB", "B");
    const std::string team = "team:shopA";
    server->createBucket("pics", "pics",
                         {"read(\"" + team + "\")", "create(\"" + team + "\")",
                          "update(\"" + team + "\")", "delete(\"" + team + "\")"});
    // Without bucket permissions, a file here can be read by an account only through a grant on
    // the file itself.
    server->createBucket("handover", "handover", {});
  }
};

TEST_F(StrangerFiles, RefusedAndToldNothing) {
  auto shop = member("shopA", "inhaber@example.de");
  // Shares shopB with the first stranger, so a grant that reached the receiver's team instead of
  // the one account would show.
  auto receiver = member("shopB", "empfaenger@example.de");
  server->createUser("ohneteam@example.de", "passwort123", "Ohne Team");
  auto noTeam = guest();
  noTeam->createEmailPasswordSession("ohneteam@example.de", "passwort123");
  struct Stranger {
    const char* who;
    std::shared_ptr<backend::EmbeddedBackend> client;
  };
  const std::vector<Stranger> strangers = {
      {"account of another team", member("shopB", "fremd@example.de")},
      {"account in no team", noTeam},
      {"guest", guest()}};

  // Declared before subs and therefore destroyed after it, since the callbacks write into these
  // inboxes.
  Inbox shopInbox, receiverInbox;
  std::vector<std::unique_ptr<Inbox>> inboxes;
  std::vector<std::shared_ptr<backend::Subscription>> subs = {
      shop->subscribe({"files"}, shopInbox.callback()),
      receiver->subscribe({"buckets.handover.files"}, receiverInbox.callback())};
  for (const auto& s : strangers) {
    inboxes.push_back(std::make_unique<Inbox>());
    subs.push_back(s.client->subscribe({"files", "buckets.pics.files", "buckets.handover.files"},
                                       inboxes.back()->callback()));
  }

  shop->createFile("pics", "auftrag", "auftrag.jpg", "bild", std::nullopt);
  const std::string receiverRole = "user:" + receiver->caller().userId;
  server->createFile("handover", "uebergabe", "uebergabe.pdf", "pdf",
                     std::vector<std::string>{"read(\"" + receiverRole + "\")"});
  // ASSERT rather than EXPECT, because front() below is undefined on an empty vector.
  ASSERT_TRUE(eventually([&] { return shopInbox.seen().size() == 1; }));
  ASSERT_TRUE(eventually([&] { return receiverInbox.seen().size() == 1; }));
  EXPECT_EQ(shopInbox.seen().front(), "auftrag");
  EXPECT_EQ(receiverInbox.seen().front(), "uebergabe");
  EXPECT_EQ(receiver->getFileDownload("handover", "uebergabe"), "pdf");
  // delivered in the same round as the events above: nothing more is on its way
  for (size_t i = 0; i < strangers.size(); ++i) {
    SCOPED_TRACE(strangers[i].who);
    const auto& c = strangers[i].client;
    EXPECT_TRUE(inboxes[i]->seen().empty());
    // Reading answers 404, as for a file that does not exist, while the deletions and the creation
    // below answer 401.
    EXPECT_EQ(failure([&] { c->getFileDownload("pics", "auftrag"); }).first, 404);
    EXPECT_EQ(failure([&] { c->getFileDownload("handover", "uebergabe"); }).first, 404);
    EXPECT_EQ(failure([&] { c->deleteFile("pics", "auftrag"); }).first, 401);
    EXPECT_EQ(failure([&] { c->deleteFile("handover", "uebergabe"); }).first, 401);
    EXPECT_EQ(failure([&] { c->createFile("pics", "unique()", "x", "x", std::nullopt); }).first,
              401);
  }
  // The bytes are still there after every stranger's deletion attempt, so the 401 was not merely
  // reported after the file had gone.
  EXPECT_EQ(shop->getFileDownload("pics", "auftrag"), "bild");
}

}  // namespace
}  // namespace korvanto::test::strangers
