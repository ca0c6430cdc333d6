// The signed-in user's container and the partner-connection container on a shop of
// an embedded backend.
#include "core/date_time.h"
#include "features/authentication/blocs/my_user/my_user_bloc.h"
#include "features/authentication/blocs/partner/partner_bloc.h"
#include "functions/shop_provisioning.h"
#include "packages/branch_repository/appwrite_branch_repository.h"
#include "packages/partner_repository/appwrite_partner_repository.h"
#include "packages/user_repository/appwrite_user_repository.h"
#include "platform/bloc/scheduler.h"
#include "platform/http/http_client.h"
#include "support/test_env.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

class UserContainers : public UiTest {
 protected:
  std::string userId() { return backend::Account(user).get().at("$id").get<std::string>(); }

  void addBranch(long long number, const std::vector<std::string>& workers) {
    Json connected = Json::array();
    for (const auto& w : workers) connected.push_back(w);
    server->createDocument(shopDb, ids::branches, "unique()",
                           Json{{"number", number},
                                {"name", "Filiale " + std::to_string(number)},
                                {"street", ""},
                                {"plz", ""},
                                {"city", ""},
                                {"email", ""},
                                {"telephoneNumber", ""},
                                {"connectedWorkers", connected}},
                           std::nullopt);
  }
};

TEST_F(UserContainers, TheOwnProfileFindsTheBranchBeyondTheFirstPage) {
  const std::string me = userId();
  for (long long n = 1; n <= 30; ++n)
    addBranch(n, n == 29 ? std::vector<std::string>{me} : std::vector<std::string>{});
  MyUserBloc bloc(std::make_shared<AppwriteUserRepository>(user),
                  std::make_shared<AppwriteBranchRepository>(user), {.inlineMode = true});
  bloc.add(GetMyUser{});
  ASSERT_EQ(bloc.state().status, MyUserStatus::success);
  ASSERT_TRUE(bloc.state().user);
  EXPECT_EQ(bloc.state().user->email, "inhaber@example.de");
  EXPECT_TRUE(bloc.state().user->admin);

  bloc.add(OpenOwnProfile{});
  ASSERT_TRUE(bloc.state().ownProfile);
  ASSERT_TRUE(bloc.state().ownProfile->branch);
  EXPECT_EQ(bloc.state().ownProfile->branch->name, "Filiale 29");
  EXPECT_EQ(bloc.state().ownProfile->worker.email, "inhaber@example.de");
  EXPECT_EQ(bloc.state().ownProfile->request, 1u);

  // Asked again, answered again: the screen opens the editor once per answer.
  bloc.add(OpenOwnProfile{});
  EXPECT_EQ(bloc.state().ownProfile->request, 2u);

  // A branch that cannot be read opens nothing.
  StoreContext::set("missing-database", "store1");
  bloc.add(OpenOwnProfile{});
  EXPECT_EQ(bloc.state().ownProfile->request, 2u);
}

TEST_F(UserContainers, AnUnreadableUserArrivesEmptyAndOpensNoProfile) {
  auto nobody = guest();
  MyUserBloc bloc(std::make_shared<AppwriteUserRepository>(nobody),
                  std::make_shared<AppwriteBranchRepository>(nobody), {.inlineMode = true});
  bloc.add(GetMyUser{});
  EXPECT_EQ(bloc.state().status, MyUserStatus::success);
  ASSERT_TRUE(bloc.state().user);
  EXPECT_TRUE(bloc.state().user->isEmpty());
  bloc.add(OpenOwnProfile{});
  EXPECT_FALSE(bloc.state().ownProfile);
}

class PartnerContainer : public UiTest {
 protected:
  // The service's REST requests go to a closed local port: refused at once.
  ScopedEnv scheme{"KORVANTO_LEXOFFICE_SCHEME", "http"};
  ScopedEnv host{"KORVANTO_LEXOFFICE_API_HOST", "127.0.0.1"};
  ScopedEnv port{"KORVANTO_LEXOFFICE_PORT", "9"};
  ScopedEnv frontEnd{"KORVANTO_WEB_FRONTEND_URL", "https://werkstatt.example.de"};
  std::vector<std::string> opened;  // addresses given to the browser
  std::mutex openedMutex;

  void SetUp() override {
    UiTest::SetUp();
    http::setSleeper([](std::chrono::milliseconds) {});
    // The store document that a disconnection writes to.
    server->createDatabase(ids::globalDatabase, "global", "");
    server->createCollection(ids::globalDatabase, ids::stores, "stores");
    provisioning::makeStrict(*server);
    const std::string team = "team:" + teamId;
    server->createDocument(
        ids::globalDatabase, ids::stores, "store1",
        Json{{"storeName", "Werkstatt"}, {"teamID", teamId}},
        std::vector<std::string>{"read(\"" + team + "\")", "update(\"" + team + "\")"});
  }
  void TearDown() override {
    http::setSleeper({});
    UiTest::TearDown();
  }

  std::shared_ptr<AppwritePartnerRepository> repository() {
    return std::make_shared<AppwritePartnerRepository>(user, [this](const std::string& url) {
      std::lock_guard lock(openedMutex);
      opened.push_back(url);
    });
  }
  size_t openedCount() {
    std::lock_guard lock(openedMutex);
    return opened.size();
  }

  // A completed sign-in as the token function stores it; refresh valid for `days`.
  std::string writeConnection(int days) {
    const DateTime now = DateTime::now();
    return server
        ->createDocument(shopDb, ids::accountingConnections, "unique()",
                         Json{{"useCase", "lexoffice"},
                              {"userId", "u1"},
                              {"accessToken", "a"},
                              {"accessDies", now.addSeconds(3600).toIso8601String()},
                              {"refreshToken", "r"},
                              {"refreshDies", now.addSeconds(days * 86400LL).toIso8601String()}},
                         std::nullopt)
        .at("$id")
        .get<std::string>();
  }
  long long connectionCount() {
    return server
        ->listDocuments(shopDb, ids::accountingConnections,
                        {backend::Query::equal("useCase", "lexoffice")})
        .total;
  }

  static size_t connections(const PartnerBloc& bloc) {
    return bloc.state().partnerConnections.size();
  }
};

TEST_F(PartnerContainer, ASignInWaitsForItsConnectionAndARemovalEndsIt) {
  auto bloc = std::make_shared<PartnerBloc>(repository());
  bloc->add(PartnerSubscribe{});
  bloc->add(LoadPartnerConnections{});
  ASSERT_EVENTUALLY_EQ(bloc->state().status, PartnerStatus::success);
  EXPECT_EQ(connections(*bloc), 0u);

  const PartnerConfiguration lexoffice = PartnerConfiguration::lexoffice();
  bloc->add(AddRemovePartner{lexoffice});
  ASSERT_EVENTUALLY_EQ(openedCount(), 1u);
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().status, PartnerStatus::loading);  // the sign-in document is no answer

  std::vector<PartnerState> seen;
  std::mutex seenMutex;
  bloc->listen([&](const PartnerState& s) {
    std::lock_guard lock(seenMutex);
    seen.push_back(s);
  });
  writeConnection(30);
  ASSERT_EVENTUALLY_EQ(connections(*bloc), 1u);
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().status, PartnerStatus::success);
  {
    std::lock_guard lock(seenMutex);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.back().previousConnections.empty());  // those of the loading state
  }

  bloc->add(AddRemovePartner{lexoffice});
  ASSERT_EVENTUALLY_EQ(connections(*bloc), 0u);
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().status, PartnerStatus::success);
  EXPECT_EQ(connectionCount(), 0);
  EXPECT_EQ(openedCount(), 1u);
}

TEST_F(PartnerContainer, RemovingWithoutConnectionFailsAndExpiredOnesAreNotListed) {
  writeConnection(-1);  // refresh token expired yesterday
  PartnerBloc bloc(repository(), {.inlineMode = true});
  bloc.add(LoadPartnerConnections{});
  EXPECT_EQ(bloc.state().status, PartnerStatus::success);
  EXPECT_EQ(connections(bloc), 0u);

  bloc.add(RemovePartner{PartnerConfiguration::lexoffice()});
  EXPECT_EQ(bloc.state().status, PartnerStatus::failure);
  ASSERT_TRUE(bloc.state().message);
  EXPECT_EQ(bloc.state().message->rfind("Partneranbindung konnte nicht getrennt werden ", 0), 0u)
      << *bloc.state().message;
  EXPECT_EQ(connectionCount(), 1);
}

TEST_F(PartnerContainer, TheWatchOpensAfterTheScheduledPause) {
  ManualScheduler clock;
  auto bloc = std::make_shared<PartnerBloc>(repository(), BlocOptions{.scheduler = &clock});
  bloc->add(PartnerSubscribe{});
  bloc->add(LoadPartnerConnections{});
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().status, PartnerStatus::success);  // not held back by the pause

  writeConnection(30);
  QTest::qWait(300);
  bloc->waitUntilIdle();
  EXPECT_EQ(connections(*bloc), 0u);  // no watch yet

  clock.advance(std::chrono::milliseconds(499));
  bloc->waitUntilIdle();
  EXPECT_EQ(clock.pending(), 1u);
  clock.advance(std::chrono::milliseconds(1));
  bloc->waitUntilIdle();
  writeConnection(30);
  ASSERT_EVENTUALLY_EQ(connections(*bloc), 2u);
}

TEST_F(PartnerContainer, AnUnansweredSignInEndsByTimeOrByCancel) {
  ManualScheduler clock;
  auto bloc =
      std::make_shared<PartnerBloc>(repository(), BlocOptions{.scheduler = &clock},
                                    PartnerBlocTimes{.loginTimeout = std::chrono::minutes(5)});
  bloc->add(StartLogin{PartnerConfiguration::lexoffice()});
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().status, PartnerStatus::loading) << bloc->state().message.value_or("");
  clock.advance(std::chrono::minutes(5));
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().status, PartnerStatus::failure);
  ASSERT_TRUE(bloc->state().message);
  EXPECT_EQ(bloc->state().message->rfind("Partneranbindung konnte nicht hinzugefügt werden ", 0),
            0u);

  // Cancelled by the user: back to the list, and the old time limit does nothing.
  bloc->add(StartLogin{PartnerConfiguration::lexoffice()});
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().status, PartnerStatus::loading);
  bloc->add(CancelPartnerLogin{});
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().status, PartnerStatus::success);
  clock.advance(std::chrono::minutes(10));
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().status, PartnerStatus::success);
  EXPECT_EQ(openedCount(), 2u);
}

}  // namespace
}  // namespace korvanto::test
