/*
 * Checks sign-in, the limit on failed attempts, and who may see or change which data in the
 * backend. The server object sets up teams, users and collections, and the tests then act through
 * clients that are guests or members of one shop. Refusals are compared by code and type, since
 * callers tell a wrong password, an existing session and a rate limit apart by them.
 */
#include "backend_fixture.h"
#include "core/clock.h"

namespace korvanto::test {
namespace {

class Accounts : public BackendTest {
 protected:
  void SetUp() override {
    server->createTeam("shopA", "Shop A");
    server->createTeam("shopB", "Shop B");
  }
  // Turns a refusal into a pair that can be compared. A call that succeeds gives 0 and an empty
  // type, so a missing refusal fails the comparison; other exceptions are not caught and fail the
  // test.
  static std::pair<int, std::string> failure(const std::function<void()>& f) {
    try {
      f();
    } catch (const backend::BackendException& e) {
      return {e.code(), e.type()};
    }
    return {0, ""};
  }
};

TEST_F(Accounts, SignInSignOutAndErrors) {
  auto id = server->createUser("Chef@Example.de", "passwort123", "Max Muster");
  server->addMembership("shopA", id, {"admin"});
  auto c = guest();
  EXPECT_EQ(failure([&] { c->getAccount(); }).first, 401);
  EXPECT_EQ(failure([&] { c->createEmailPasswordSession("chef@example.de", "falsch123"); }),
            std::make_pair(401, std::string("user_invalid_credentials")));
  // An unknown address gives the same code as a wrong password.
  EXPECT_EQ(
      failure([&] { c->createEmailPasswordSession("niemand@example.de", "passwort123"); }).first,
      401);

  // The address was registered with capitals and is typed here with a leading blank; both
  // spellings lead to the same account, which reports it in lower case.
  c->createEmailPasswordSession(" chef@example.de", "passwort123");
  auto account = c->getAccount();
  EXPECT_EQ(account["$id"], id);
  EXPECT_EQ(account["email"], "chef@example.de");
  EXPECT_EQ(account["name"], "Max Muster");
  // A client that has a session must end it before it can sign in again, even with the right
  // password.
  EXPECT_EQ(failure([&] { c->createEmailPasswordSession("chef@example.de", "passwort123"); }),
            std::make_pair(401, std::string("user_session_already_exists")));

  // The second team exists but is not listed, because the user does not belong to it.
  auto teams = c->listTeams({});
  ASSERT_EQ(teams["total"], 1);
  EXPECT_EQ(teams["teams"][0]["$id"], "shopA");
  auto members = c->listMemberships("shopA", {backend::Query::limit(100)});
  ASSERT_EQ(members["memberships"].size(), 1u);
  EXPECT_EQ(members["memberships"][0]["userId"], id);
  EXPECT_EQ(members["memberships"][0]["roles"], Json({"admin"}));
  EXPECT_EQ(failure([&] { c->listMemberships("shopB", {}); }).first, 401);

  c->deleteSession("current");
  try {
    c->getAccount();
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("401"),
              std::string::npos);  // the sign-in screen looks for it
  }
  // The password has seven characters, one fewer than the shortest allowed.
  EXPECT_THROW(server->createUser("kurz@example.de", "1234567", "x"), backend::BackendException);
}

TEST_F(Accounts, TooManyFailedAttemptsWithinAnHour) {
  // The manual clock lets the hour pass without waiting.
  ManualClock clock(1'700'000'000'000'000);
  server->createUser("chef@example.de", "passwort123", "Max");
  auto c = guest();
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(failure([&] { c->createEmailPasswordSession("chef@example.de", "falsch!!"); }).first,
              401);
  // After ten failures even the right password is refused, and with another type than a wrong one,
  // so the user can be told to wait.
  EXPECT_EQ(failure([&] { c->createEmailPasswordSession("chef@example.de", "passwort123"); }),
            std::make_pair(429, std::string("general_rate_limit_exceeded")));
  // another address is not affected
  server->createUser("hilfe@example.de", "passwort123", "Hilfe");
  EXPECT_NO_THROW(guest()->createEmailPasswordSession("hilfe@example.de", "passwort123"));
  // One second more than an hour, so that all ten failures are too old to count.
  clock.advanceSeconds(3601);
  EXPECT_NO_THROW(c->createEmailPasswordSession("chef@example.de", "passwort123"));
}

TEST_F(Accounts, ShopDataOnlyForTheShopsTeam) {
  // The last argument ties the database to team shopA, which alone decides who gets at its
  // collections.
  server->createDatabase("dbA", "A", "shopA");
  server->createCollection("dbA", "jobs", "jobs");
  // Every signed-in user may create files here, so the refusals below come from the role that is
  // granted or from the missing sign-in, not from a closed bucket.
  server->createBucket("pics", "pics",
                       {"read(\"users\")", "create(\"users\")", "delete(\"users\")"});
  auto a = member("shopA", "a@example.de");
  auto b = member("shopB", "b@example.de");
  auto doc = a->createDocument("dbA", "jobs", "unique()", {{"n", 1}}, std::nullopt);
  EXPECT_EQ(a->listDocuments("dbA", "jobs", {}).total, 1);
  // One is signed in but belongs to the other shop, the other is not signed in at all.
  for (auto& other : {b, guest()}) {
    EXPECT_EQ(failure([&] { other->listDocuments("dbA", "jobs", {}); }).first, 401);
    EXPECT_EQ(failure([&] { other->getDocument("dbA", "jobs", doc["$id"], {}); }).first, 401);
    EXPECT_EQ(failure([&] {
                other->updateDocument("dbA", "jobs", doc["$id"], {{"n", 2}}, std::nullopt);
              }).first,
              401);
    EXPECT_EQ(failure([&] { other->deleteDocument("dbA", "jobs", doc["$id"]); }).first, 401);
  }
  // nobody grants a role they do not have
  EXPECT_EQ(failure([&] {
              b->createFile("pics", "unique()", "x", "x",
                            std::vector<std::string>{"read(\"team:shopA\")"});
            }).first,
            401);
  EXPECT_EQ(failure([&] { guest()->createFile("pics", "unique()", "x", "x", std::nullopt); }).first,
            401);
  EXPECT_EQ(failure([&] { a->createDatabase("x", "x", ""); }).first, 401);
}

TEST_F(Accounts, PublicViewsAndDocumentPermissions) {
  server->createDatabase("global", "global", "");
  // The collection itself lets users create but not read, so reading a store depends on the
  // permissions of its document.
  server->createCollection("global", "stores", "stores", {"create(\"users\")"});
  server->createCollection("global", "versions", "versions", {"read(\"any\")"});
  server->createDocument("global", "versions", "v", {{"version", "2.0.10"}}, std::nullopt);
  server->createDocument(
      "global", "stores", "sA", {{"storeName", "A"}},
      std::vector<std::string>{"read(\"team:shopA\")", "update(\"team:shopA\")"});
  server->createDocument("global", "stores", "sB", {{"storeName", "B"}},
                         std::vector<std::string>{"read(\"team:shopB\")"});
  auto a = member("shopA", "a@example.de");
  EXPECT_EQ(guest()->getDocument("global", "versions", "v", {})["version"], "2.0.10");
  auto list = a->listDocuments("global", "stores", {});
  ASSERT_EQ(list.total, 1);
  EXPECT_EQ(list.documents[0]["$id"], "sA");
  // A document the user may not read is reported as not found, but an attempt to change it gives
  // 401.
  EXPECT_EQ(failure([&] { a->getDocument("global", "stores", "sB", {}); }).first, 404);
  EXPECT_EQ(failure([&] {
              a->updateDocument("global", "stores", "sB", {{"storeName", "X"}}, std::nullopt);
            }).first,
            401);
  // The document has no jobNumber yet; counting starts from zero, so adding 1 gives 1.
  EXPECT_EQ(
      a->incrementDocumentAttribute("global", "stores", "sA", "jobNumber", 1, {})["jobNumber"], 1);
  // Listing does not fail here as it does for shop data: documents the caller may not read are
  // left out.
  EXPECT_EQ(guest()->listDocuments("global", "stores", {}).total, 0);
  // a later public view: opened by the server for everyone
  server->setCollectionPermissions("global", "stores", {"read(\"any\")"});
  EXPECT_EQ(guest()->listDocuments("global", "stores", {}).total, 2);
}

}  // namespace
}  // namespace korvanto::test
