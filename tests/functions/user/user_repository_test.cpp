#include "core/preferences.h"
#include "functions/store/store_fixture.h"
#include "packages/user_repository/appwrite_user_repository.h"

namespace korvanto::test {
namespace {

class UserRepo : public StoreShopTest {
 protected:
  std::string signInError(AppwriteUserRepository& repo, const std::string& email,
                          const std::string& password) {
    try {
      repo.signIn(email, password);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(UserRepo, SignInFailuresGiveGermanTexts) {
  prefs::setBool("korvanto_login", false);
  auto fresh = faulty(guest());
  AppwriteUserRepository repo(fresh);
  EXPECT_EQ(signInError(repo, "inhaber@example.de", "falsch123"),
            "E-Mail oder Passwort nicht korrekt.");
  fresh->failSignIn = true;
  EXPECT_EQ(signInError(repo, "inhaber@example.de", "passwort123"),
            "Anmeldung fehlgeschlagen: Keine Verbindung zum Server");
  fresh->failSignIn = false;
  EXPECT_EQ(prefs::getBool("korvanto_login"), false);

  EXPECT_EQ(signInError(repo, "inhaber@example.de", "passwort123"), "");
  EXPECT_EQ(prefs::getBool("korvanto_login"), true);
  EXPECT_EQ(repo.getCurrentUser()["email"], "inhaber@example.de");
  EXPECT_EQ(signInError(repo, "inhaber@example.de", "passwort123"), "Sie sind bereits angemeldet.");
  repo.logOut();
  EXPECT_EQ(prefs::getBool("korvanto_login"), false);
  try {
    repo.getCurrentUser();
    FAIL();
  } catch (const backend::BackendException& e) {
    EXPECT_EQ(e.code(), 401);
  }

  for (int i = 0; i < 10; ++i) signInError(repo, "inhaber@example.de", "falsch123");
  EXPECT_EQ(signInError(repo, "inhaber@example.de", "passwort123"),
            "Zu viele Login Versuche. Versuchen Sie es in einer Stunde erneut.");
}

TEST_F(UserRepo, MyUserCarriesAdminFlagAndBranch) {
  AppwriteUserRepository repo(user);
  EXPECT_EQ(repo.getUserTeamID(), teamId);
  MyUser me = repo.getCurrentMyUser();
  EXPECT_EQ(me.email, "inhaber@example.de");
  EXPECT_TRUE(me.admin);
  EXPECT_FALSE(me.branch);

  const std::string id = user->caller().userId;
  server->createDocument(shopDb, ids::branches, "unique()",
                         Json{{"number", 2},
                              {"name", "Mitte"},
                              {"street", ""},
                              {"plz", ""},
                              {"city", ""},
                              {"email", ""},
                              {"telephoneNumber", ""},
                              {"connectedWorkers", {"x", id}}},
                         std::nullopt);
  auto worker = member(teamId, "werker@example.de");
  MyUser plain = AppwriteUserRepository(worker).getCurrentMyUser();
  EXPECT_EQ(plain.firstName, "Erika");
  EXPECT_FALSE(plain.admin);
  EXPECT_EQ(repo.getCurrentMyUser().branch->name, "Mitte");

  auto loner = withoutTeam();
  EXPECT_THROW(AppwriteUserRepository(loner).getUserTeamID(), std::runtime_error);
  EXPECT_TRUE(AppwriteUserRepository(loner).getCurrentMyUser().isEmpty());
}

TEST_F(UserRepo, AccountStreamReportsSessionsWithoutSecret) {
  AppwriteUserRepository repo(user);
  std::mutex m;
  std::vector<bool> seen;
  auto sub = repo.user([&](bool flag) {
    std::lock_guard lock(m);
    seen.push_back(flag);
  });
  guest()->createEmailPasswordSession("inhaber@example.de",
                                      "passwort123");  // a second session of the account
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(m);
    return !seen.empty();
  }));
  std::lock_guard lock(m);
  EXPECT_TRUE(seen.front());
  sub.cancel();
}

}  // namespace
}  // namespace korvanto::test
