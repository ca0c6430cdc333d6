#include "functions/store/store_fixture.h"
#include "packages/user_repository/appwrite_user_repository.h"
#include "packages/user_repository/entities/account_name.h"

namespace korvanto::test {
namespace {

class UserManagement : public StoreShopTest {
 protected:
  std::shared_ptr<backend::EmbeddedBackend> worker;
  std::string workerId, branchA, branchB;
  void SetUp() override {
    StoreShopTest::SetUp();
    worker = member(teamId, "werker@example.de");
    workerId = worker->caller().userId;
    branchA = branch("A", {workerId});
    branchB = branch("B", {});
  }
  std::string branch(const std::string& name, std::vector<std::string> workers) {
    return server
        ->createDocument(shopDb, ids::branches, "unique()",
                         Json{{"name", name}, {"connectedWorkers", workers}}, std::nullopt)
        .at("$id")
        .get<std::string>();
  }
  // The decoded reply; "error" stays in it.
  Json run(const std::shared_ptr<backend::EmbeddedBackend>& as, const Json& body) {
    Json execution =
        backend::Functions(as).createExecution(ids::userManagementFunction, body.dump());
    return Json::parse(execution.at("responseBody").get<std::string>());
  }
  Json account(const std::string& email, const std::string& password, bool admin = false,
               const std::string& branchId = "") {
    return Json{{"teamID", "fremd"},  {"storeSpecificDatabase", "fremd"},
                {"email", email},     {"password", password},
                {"firstName", "Max"}, {"lastName", "Muster Mann"},
                {"admin", admin},     {"branchID", branchId}};
  }
  Json create(const std::shared_ptr<backend::EmbeddedBackend>& as, const Json& fields) {
    Json body{{"createUser", true}};
    body.update(fields);
    return run(as, body);
  }
  Json edit(const std::shared_ptr<backend::EmbeddedBackend>& as, const std::string& id,
            const Json& fields) {
    Json body{{"editUser", true}, {"workerID", id}};
    body.update(fields);
    return run(as, body);
  }
  Json connected(const std::string& branchId) {
    return server->getDocument(shopDb, ids::branches, branchId, {})
        .value("connectedWorkers", Json::array());
  }
  bool canSignIn(const std::string& email, const std::string& password) {
    try {
      guest()->createEmailPasswordSession(email, password);
      return true;
    } catch (const backend::BackendException&) {
      return false;
    }
  }
  std::vector<std::string> roles(const std::string& userId) {
    Json list = server->listMemberships(teamId, {});
    for (const auto& m : list["memberships"])
      if (m["userId"] == userId) return m["roles"].get<std::vector<std::string>>();
    return {"kein Mitglied"};
  }
};

TEST_F(UserManagement, AdminCreatesEditsAndDeletesInTheOwnShop) {
  Json created = create(user, account("neu@example.de", "anfang123", true, branchB));
  ASSERT_EQ(created["error"], nullptr) << created.dump();
  const std::string id = created["$id"];
  EXPECT_TRUE(canSignIn("neu@example.de", "anfang123"));
  EXPECT_EQ(roles(id),
            std::vector<std::string>{"admin"});  // in the caller's team, not the named one
  EXPECT_EQ(connected(branchB), Json::array({id}));

  // an empty password keeps the old one; the branch moves
  Json edited = edit(user, id, account("neu2@example.de", "", false, branchA));
  ASSERT_EQ(edited["error"], nullptr) << edited.dump();
  EXPECT_EQ(edited["$id"], id);
  EXPECT_TRUE(canSignIn("neu2@example.de", "anfang123"));
  EXPECT_TRUE(roles(id).empty());
  EXPECT_EQ(connected(branchA), Json::array({workerId, id}));
  EXPECT_EQ(connected(branchB), Json::array());
  ASSERT_EQ(edit(user, id, account("neu2@example.de", "zweites12", false, branchA))["error"],
            nullptr);
  EXPECT_TRUE(canSignIn("neu2@example.de", "zweites12"));

  Json list = run(worker, Json{{"listUsers", true}, {"teamID", "fremd"}});
  ASSERT_EQ(list["workers"].size(), 3u);
  Json listed = Json::parse(list["workers"][2].get<std::string>());
  EXPECT_EQ(listed["firstName"], "Max");
  EXPECT_EQ(listed["lastName"], "Muster Mann");
  EXPECT_EQ(listed["storeID"], storeId);

  ASSERT_EQ(run(user, Json{{"storeSpecificDatabase", "fremd"}, {"userID", id}})["error"], nullptr);
  EXPECT_FALSE(canSignIn("neu2@example.de", "zweites12"));
  EXPECT_EQ(roles(id), std::vector<std::string>{"kein Mitglied"});
  EXPECT_EQ(connected(branchA), Json::array({workerId}));
}

// A name is kept in the parts it was typed in, in the team list and in the own record,
// whatever blanks they hold; the account's name stays "first last". An account made
// before (no parts kept) is split at a particle or its last word.
TEST_F(UserManagement, NamesComeBackAsTyped) {
  struct Case {
    const char *email, *first, *last;
  } cases[] = {
      {"mehmet@example.de", "Mehmet Ali", "Yılmaz-Schneider"},
      {"anna@example.de", "Anna", "von der Heide"},
      {"lena@example.de", "Anna Lena", "Müller Lüdenscheidt"},
      {"cher@example.de", "Cher", ""},
  };
  auto listed = [&](const std::string& id) {
    const Json reply = run(user, Json{{"listUsers", true}});
    for (const auto& w : reply["workers"]) {
      Json doc = Json::parse(w.get<std::string>());
      if (doc["$id"] == id) return std::pair{doc["firstName"], doc["lastName"]};
    }
    return std::pair{Json("fehlt"), Json("fehlt")};
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.email);
    Json fields = account(c.email, "anfang123");
    fields["firstName"] = c.first;
    fields["lastName"] = c.last;
    Json created = create(user, fields);
    ASSERT_EQ(created["error"], nullptr) << created.dump();
    const std::string id = created["$id"];
    EXPECT_EQ(listed(id), std::pair(Json(c.first), Json(c.last)));
    for (const auto& m : server->listMemberships(teamId, {})["memberships"])
      if (m["userId"] == id) {
        EXPECT_EQ(m["userName"], (AccountName{c.first, c.last}.full()));
      }

    auto signedIn = guest();
    signedIn->createEmailPasswordSession(c.email, "anfang123");
    const MyUser me = AppwriteUserRepository(signedIn).getCurrentMyUser();
    EXPECT_EQ(me.firstName, c.first);
    EXPECT_EQ(me.lastName, c.last);
  }

  // An edit keeps the new parts and whatever else the account's preferences hold.
  const std::string mehmet = *server->findUserByEmail("mehmet@example.de");
  server->updateUserPrefs(mehmet, AccountName{"Mehmet Ali", "Yılmaz-Schneider"}.into(
                                      Json{{"profilePicture", "bild-1"}}));
  Json fields = account("mehmet@example.de", "");
  fields["firstName"] = "Mehmet Ali Can";
  fields["lastName"] = "Yılmaz";
  ASSERT_EQ(edit(user, mehmet, fields)["error"], nullptr);
  EXPECT_EQ(listed(mehmet), std::pair(Json("Mehmet Ali Can"), Json("Yılmaz")));
  EXPECT_EQ(server->userPrefs(mehmet)["profilePicture"], "bild-1");

  // Accounts made before the parts were kept.
  EXPECT_EQ(listed(workerId), std::pair(Json("Erika"), Json("Muster")));
  const std::string old = server->createUser("alt@example.de", "passwort123", "Hans Peter Müller");
  server->addMembership(teamId, old, {});
  EXPECT_EQ(listed(old), std::pair(Json("Hans Peter"), Json("Müller")));
}

TEST_F(UserManagement, WorkerEditsOnlyHimself) {
  Json own = edit(worker, workerId, account("werker@example.de", "", false, branchA));
  ASSERT_EQ(own["error"], nullptr) << own.dump();

  // another shop's admin and account
  const std::string otherTeam = backend::uniqueId();
  server->createTeam(otherTeam, "Fremd");
  server->createDocument(ids::globalDatabase, ids::stores, "unique()",
                         Json{{"teamID", otherTeam}, {"storeSpecificDatabase", "fremddb"}},
                         std::vector<std::string>{"read(\"team:" + otherTeam + "\")"});
  auto stranger = member(otherTeam, "fremd@example.de", {"admin"});
  const std::string ownerId = user->caller().userId;

  struct Case {
    const char* what;
    std::shared_ptr<backend::EmbeddedBackend> as;
    Json reply;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"worker creates", worker, create(worker, account("x@example.de", "passwort1")),
       "nur Administratoren"},
      {"worker edits owner", worker, edit(worker, ownerId, account("inhaber@example.de", "")),
       "nur Administratoren"},
      {"worker raises himself", worker,
       edit(worker, workerId, account("werker@example.de", "", true)), "nur Administratoren"},
      {"worker deletes", worker, run(worker, Json{{"userID", ownerId}}), "nur Administratoren"},
      {"admin deletes himself", user, run(user, Json{{"userID", ownerId}}), "eigene Konto"},
      {"last admin steps down", user, edit(user, ownerId, account("inhaber@example.de", "", false)),
       "mindestens einen Administrator"},
      {"foreign admin edits", stranger,
       edit(stranger, workerId, account("werker@example.de", "kapern123", true)),
       "nicht zu diesem Shop"},
      {"foreign admin deletes", stranger, run(stranger, Json{{"userID", workerId}}),
       "nicht zu diesem Shop"},
      {"short password", user, create(user, account("y@example.de", "kurz")),
       "mindestens 8 Zeichen"},
      {"address in use", user, create(user, account("werker@example.de", "passwort1")),
       "besteht bereits"},
      {"unknown branch", user, create(user, account("z@example.de", "passwort1", false, "fehlt")),
       "Filiale"},
      {"no action", user, run(user, Json{{"teamID", teamId}}), "Ungültige Anfrage"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.reply["error"].is_string()) << c.what << ": " << c.reply.dump();
    EXPECT_NE(c.reply["error"].get<std::string>().find(c.error), std::string::npos)
        << c.what << ": " << c.reply.dump();
  }
  EXPECT_TRUE(canSignIn("werker@example.de", "passwort123"));
  EXPECT_EQ(server->listMemberships(teamId, {})["total"], 2);
  EXPECT_FALSE(server->findUserByEmail("z@example.de"));
  EXPECT_THROW(backend::Functions(guest()).createExecution(ids::userManagementFunction,
                                                           "{\"listUsers\":true}"),
               backend::BackendException);
}

TEST_F(UserManagement, MistypedFieldsAreRefusedAndChangeNothing) {
  Json fresh = account("neu@example.de", "anfang123", false, branchB);
  auto with = [](Json body, const Json& fields) {
    body.update(fields);
    return body;
  };
  struct Case {
    Json body;
    const char* field;
  };
  const std::vector<Case> cases = {
      {with(fresh, {{"createUser", true}, {"admin", "ja"}}), "admin"},
      {with(fresh, {{"createUser", "ja"}}), "createUser"},
      {Json{{"listUsers", 1}}, "listUsers"},
      {with(fresh, {{"createUser", true}, {"email", 5}}), "email"},
      {with(fresh, {{"createUser", true}, {"password", 12345678}}), "password"},
      {with(fresh, {{"createUser", true}, {"firstName", Json::array({"Max"})}}), "firstName"},
      {with(fresh, {{"createUser", true}, {"branchID", Json::object()}}), "branchID"},
      {with(account("werker@example.de", "neuespw12", false, branchB),
            {{"editUser", true}, {"workerID", workerId}, {"admin", "ja"}}),
       "admin"},
      {with(account("werker@example.de", "neuespw12", false, branchB),
            {{"editUser", true}, {"workerID", Json::array({workerId})}}),
       "workerID"},
      {with(account("anders@example.de", ""),
            {{"editUser", true}, {"workerID", workerId}, {"lastName", false}}),
       "lastName"},
      {Json{{"userID", 42}}, "userID"},
      {with(account("anders@example.de", ""),
            {{"editUser", true}, {"workerID", workerId}, {"base", "werker@example.de"}}),
       "base"},
      {with(account("anders@example.de", ""),
            {{"editUser", true}, {"workerID", workerId}, {"base", {{"admin", "nein"}}}}),
       "base.admin"},
      {with(account("anders@example.de", ""),
            {{"editUser", true}, {"workerID", workerId}, {"base", {{"email", 5}}}}),
       "base.email"},
  };
  for (const auto& c : cases) {
    Json reply = run(user, c.body);
    ASSERT_TRUE(reply["error"].is_string()) << c.body.dump() << ": " << reply.dump();
    const std::string error = reply["error"];
    EXPECT_NE(error.find("Ungültige Anfrage"), std::string::npos) << error;
    EXPECT_NE(error.find(c.field), std::string::npos) << error;
  }
  EXPECT_FALSE(server->findUserByEmail("neu@example.de"));
  EXPECT_FALSE(server->findUserByEmail("anders@example.de"));
  EXPECT_TRUE(canSignIn("werker@example.de", "passwort123"));
  EXPECT_TRUE(roles(workerId).empty());
  EXPECT_EQ(server->listMemberships(teamId, {})["total"], 2);
  EXPECT_EQ(connected(branchA), Json::array({workerId}));
  EXPECT_EQ(connected(branchB), Json::array());
}

}  // namespace
}  // namespace korvanto::test
