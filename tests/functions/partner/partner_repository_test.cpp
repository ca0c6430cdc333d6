/*
 * Runs the partner repository against an in-process backend and the fake accounting service, from
 * the first sign-in to the removal of a connection. A sign-in starts with startLoginFlow(), which
 * stores a pending document and hands an address to the opener; the fixture takes the challenge
 * from that address, registers a code with the fake, and completeLoginFlow() turns code and state
 * into a stored connection. Pending sign-ins and finished connections share one collection and
 * differ in their useCase. Tests on expiry move a manual clock, and the count of token requests
 * shows whether the service was really asked.
 */
#include <gtest/gtest.h>

#include <QUrl>
#include <QUrlQuery>
#include <atomic>
#include <thread>

#include "core/clock.h"
#include "functions/partner/lexoffice_fake.h"
#include "functions/shop_fixture.h"
#include "packages/partner_repository/appwrite_partner_repository.h"
#include "packages/partner_repository/oauth_utilities.h"

namespace korvanto::test {
namespace {

// Each test gets a fresh fixture and with it a fresh fake, so the first tokens issued are acc-1
// and ref-new-1 in any test.
class PartnerRepositoryTest : public ShopTest {
 protected:
  LexofficeFake lex;
  // Addresses the repository wanted to open in a browser, oldest first.
  std::vector<std::string> opened;

  // Gives a new object per call, so a sign-in started by one and finished by another has to find
  // its data in the backend. The opener captures this fixture, which must outlive the repository.
  AppwritePartnerRepository repository(std::shared_ptr<backend::BackendClient> client = nullptr) {
    auto c = client ? client : std::static_pointer_cast<backend::BackendClient>(user);
    return AppwritePartnerRepository(c, [this](const std::string& url) { opened.push_back(url); });
  }

  // A stored connection as the token function writes it.
  std::string storeConnection(const std::string& refreshToken, DateTime accessDies,
                              DateTime refreshDies, const std::string& accessToken = "tok-1") {
    // Read, update and delete go to the shop's team alone, so calls made as user depend on
    // membership in it.
    const std::string team = "team:" + teamId;
    return server
        ->createDocument(
            shopDb, ids::accountingConnections, "unique()",
            Json{{"useCase", "lexoffice"},
                 {"userId", "lex-user-1"},
                 {"accessToken", accessToken},
                 {"accessDies", accessDies.toUtc().toIso8601String()},
                 {"refreshToken", refreshToken},
                 {"refreshDies", refreshDies.toUtc().toIso8601String()}},
            std::vector<std::string>{"read(\"" + team + "\")", "update(\"" + team + "\")",
                                     "delete(\"" + team + "\")"})
        .at("$id")
        .get<std::string>();
  }
  // Reads through the server's client, past the repository, and shows what is really stored. A
  // pending document cannot be read this way, because its conversion throws.
  PartnerConnection readConnection(const std::string& id) {
    return PartnerConnection::fromEntity(PartnerConnectionEntity::fromJson(
        server->getDocument(shopDb, ids::accountingConnections, id, {})));
  }
  // An unfinished sign-in is recognized by its own useCase, lexofficeVerifier.
  std::vector<Json> pendingDocuments() {
    return server
        ->listDocuments(shopDb, ids::accountingConnections,
                        {backend::Query::equal("useCase", "lexofficeVerifier")})
        .documents;
  }
  // Starts a sign-in and plays the service's part: the code it hands out belongs to the
  // challenge of the address the browser was sent to. Returns the state.
  std::string signInAtTheService(const std::string& code) {
    repository().startLoginFlow(PartnerConfiguration::lexoffice());
    // The last address belongs to the sign-in just started; a test may have started others before.
    const QUrlQuery query(QUrl(QString::fromStdString(opened.back())));
    lex.issueCode(code, query.queryItemValue("code_challenge").toStdString());
    return query.queryItemValue("state", QUrl::FullyDecoded).toStdString();
  }
};

TEST(OAuthUtilities, VerifierChallengeAndNonce) {
  // The example of RFC 7636, appendix B.
  EXPECT_EQ(oauth::codeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const auto verifier = oauth::generateCodeVerifier();
    // 43 characters are the shortest verifier RFC 7636 allows.
    ASSERT_EQ(verifier.size(), 43u);
    EXPECT_EQ(verifier.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
              std::string::npos);
    const auto challenge = oauth::codeChallenge(verifier);
    // A SHA-256 digest has 256 bits, and at 6 bits a character that takes 43 characters without
    // padding.
    EXPECT_EQ(challenge.size(), 43u);
    EXPECT_EQ(challenge.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    seen.insert(verifier);
    seen.insert(oauth::generateNonce());
  }
  // 50 rounds add a verifier and a nonce each, so a single repeat would leave fewer than 100.
  EXPECT_EQ(seen.size(), 100u);
}

TEST(OAuthUtilities, StateSplitsIntoDatabaseStoreAndNonce) {
  EXPECT_EQ(oauth::joinState({"d1", "s1", "n1"}), "d1__s1__n1");
  struct Case {
    const char* text;
    bool valid;
  };
  // The refused texts lack the nonce, the database, the store, the nonce after its separator, or
  // everything. In d1____n1 the two separators meet and leave the store empty.
  for (const Case& c : {Case{"d1__s1__n1", true}, Case{"d1__s1", false}, Case{"__s1__n1", false},
                        Case{"d1____n1", false}, Case{"d1__s1__", false}, Case{"", false}}) {
    const auto s = oauth::splitState(c.text);
    EXPECT_EQ(s.has_value(), c.valid) << c.text;
    // Reads the parts only when there are some, so a wrong result is reported by the check above
    // and not by a crash.
    if (s && c.valid) {
      EXPECT_EQ(s->databaseId, "d1");
      EXPECT_EQ(s->storeId, "s1");
      EXPECT_EQ(s->nonce, "n1");
    }
  }
}

TEST_F(PartnerRepositoryTest, StartingASignInWritesThePendingDocumentAndOpensTheAddress) {
  repository().startLoginFlow(PartnerConfiguration::lexoffice());
  // The ASSERT stops the test here if nothing was opened, since the next line reads the first
  // entry.
  ASSERT_EQ(opened.size(), 1u);
  const QUrl url(QString::fromStdString(opened[0]));
  EXPECT_EQ(url.scheme(), "http");
  EXPECT_EQ(url.host(), "localhost");
  EXPECT_EQ(url.path(), "/oauth2/authorize");
  const QUrlQuery query(url);
  std::vector<std::string> keys;
  for (const auto& [k, v] : query.queryItems()) keys.push_back(k.toStdString());
  // Comparing whole vectors fixes the order of the parameters as well as their names, and an extra
  // one fails too.
  EXPECT_EQ(keys, (std::vector<std::string>{"client_id", "redirect_uri", "response_type", "state",
                                            "connection_name", "grant_type", "code_challenge",
                                            "code_challenge_method"}));
  EXPECT_EQ(query.queryItemValue("redirect_uri", QUrl::FullyDecoded).toStdString(),
            "https://werkstatt.example/authentication/lexoffice");
  EXPECT_EQ(query.queryItemValue("code_challenge_method"), "S256");

  const auto pending = pendingDocuments();
  ASSERT_EQ(pending.size(), 1u);
  // The state has to be decoded before it is split; its three parts lead the return back to the
  // right database, store and pending document.
  const auto state =
      oauth::splitState(query.queryItemValue("state", QUrl::FullyDecoded).toStdString());
  ASSERT_TRUE(state);
  EXPECT_EQ(state->databaseId, shopDb);
  EXPECT_EQ(state->storeId, storeId);
  EXPECT_EQ(pending[0]["nonce"], state->nonce);
  // The verifier stays in the document; the address only carries its digest.
  const std::string verifier = pending[0]["accessToken"];
  EXPECT_EQ(verifier.size(), 43u);
  EXPECT_EQ(query.queryItemValue("code_challenge").toStdString(), oauth::codeChallenge(verifier));
  EXPECT_EQ(opened[0].find(verifier), std::string::npos);
  // The conversion to a connection refuses a pending document, so a verifier cannot pass for an
  // access token.
  EXPECT_THROW(PartnerConnectionEntity::fromJson(pending[0]), TypeError);
}

TEST_F(PartnerRepositoryTest, TheReturnOfTheSignInStoresTheConnection) {
  // The fake now knows code-1 together with the challenge of this very sign-in, which the exchange
  // below needs.
  const std::string state = signInAtTheService("code-1");
  EXPECT_TRUE(repository().completeLoginFlow("code-1", state));

  const auto connections = repository().listAllConnections();
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_EQ(connections[0].accessToken, "acc-1");
  EXPECT_EQ(connections[0].refreshToken, "ref-new-1");
  EXPECT_EQ(connections[0].userId, "lex-user-1");
  // The fake's profile answer carries this organization, and the user id checked above.
  EXPECT_EQ(storeDocument()["lexOrganizationId"], "org-7");
  EXPECT_TRUE(pendingDocuments().empty());

  // The token endpoint got the verifier, the client's credentials and the return address.
  const auto token = lex.requests("POST", "/oauth2/token").at(0);
  const auto form = lexFakeForm(token.body);
  EXPECT_EQ(form.at("grant_type"), "authorization_code");
  EXPECT_EQ(form.at("code_verifier").size(), 43u);
  EXPECT_EQ(token.header("Authorization").rfind("Basic ", 0), 0u);

  // Readable by the shop's team, by nobody else.
  const auto document =
      server->getDocument(shopDb, ids::accountingConnections, connections[0].id, {});
  EXPECT_NE(document["$permissions"].dump().find("team:" + teamId), std::string::npos);
  // "any" is the backend's role for everybody, signed in or not.
  EXPECT_EQ(document["$permissions"].dump().find("any"), std::string::npos);

  // Code and state never reach the log.
  logger().flush();
  const auto log = readFile(logger().filePath());
  EXPECT_EQ(log.find(oauth::splitState(state)->nonce), std::string::npos);
  EXPECT_EQ(log.find("code-1"), std::string::npos);
  EXPECT_EQ(log.find("acc-1"), std::string::npos);
}

TEST_F(PartnerRepositoryTest, ASignInReturnIsTakenOnceAndOnlyInTime) {
  // The cases share this clock and run in order, so those after the third also run 601 seconds
  // ahead.
  ManualClock clock(nowMicros());
  struct Case {
    const char* name;
    std::function<bool()> run;
  };
  // Each entry returns what its last completeLoginFlow() said, and the loop expects a refusal from
  // all of them.
  const std::vector<Case> cases = {
      {"replayed",
       [this] {
         const auto state = signInAtTheService("code-a");
         // The first return has to succeed, or the refusal of the second would say nothing about
         // replay.
         EXPECT_TRUE(repository().completeLoginFlow("code-a", state));
         return repository().completeLoginFlow("code-a", state);
       }},
      {"foreign nonce",
       [this] {
         const auto state = signInAtTheService("code-b");
         const auto parts = *oauth::splitState(state);
         // Database and store are genuine and the code is valid, so only the nonce can be the
         // reason for the refusal.
         return repository().completeLoginFlow(
             "code-b", oauth::joinState({parts.databaseId, parts.storeId, "erraten123"}));
       }},
      {"later than ten minutes",
       [this, &clock] {
         const auto state = signInAtTheService("code-c");
         // One second past the limit of 600.
         clock.advanceSeconds(601);
         return repository().completeLoginFlow("code-c", state);
       }},
      {"code of another sign-in",
       [this] {
         const auto state = signInAtTheService("code-d");
         signInAtTheService("code-e");
         // The state leads to the verifier of the first sign-in, while code-e was issued for the
         // challenge of the second. The fake hashes the one, finds the other and answers 400.
         return repository().completeLoginFlow("code-e", state);  // verifier does not match
       }},
      {"no code",
       [this] { return repository().completeLoginFlow("", signInAtTheService("code-f")); }},
      {"state without nonce",
       [this] {
         signInAtTheService("code-g");
         // Only two parts, which splitState() rejects as in the table above.
         return repository().completeLoginFlow("code-g", shopDb + "__" + storeId);
       }},
  };
  for (const auto& c : cases) EXPECT_FALSE(c.run()) << c.name;
  // Only the replayed sign-in's first return stored a connection.
  EXPECT_EQ(repository().listAllConnections().size(), 1u);
}

TEST_F(PartnerRepositoryTest, ASignInWithinTenMinutesWorksAndAbandonedOnesAreSwept) {
  // Timeline in seconds: the abandoned sign-in starts at 0, the second at 300, and the return
  // comes at 890. The second is then 590 old and still in time, while the first is past its 600.
  ManualClock clock(nowMicros());
  signInAtTheService("code-alt");  // never finished
  clock.advanceSeconds(300);
  const auto state = signInAtTheService("code-1");
  clock.advanceSeconds(590);
  EXPECT_TRUE(repository().completeLoginFlow("code-1", state));
  // Both documents must be gone, the one just used and the one nobody came back for.
  EXPECT_TRUE(pendingDocuments().empty());
}

TEST_F(PartnerRepositoryTest, TheTokenFunctionServesOnlyTheShopsOwnTeam) {
  const std::string otherTeam = backend::uniqueId();
  server->createTeam(otherTeam, "Fremd");
  // An owner, but of another team: the role counts for nothing in a shop the caller does not
  // belong to.
  auto stranger = member(otherTeam, "fremd@example.de", {"owner"});
  const std::string refresh = "ref-1";
  // The service would accept this token, so the refusals below must come from the function itself.
  lex.addRefreshToken(refresh);
  // With 10 seconds left a renewal is due, so a permitted call really goes to the service.
  storeConnection(refresh, DateTime::now().addSeconds(10), DateTime::now().addDays(30));
  // Varies only the database; the rest of the body is what a proper renewal sends.
  auto renewal = [&](const std::string& database) {
    return Json{{"application", "lexoffice"},
                {"code", refresh},
                {"storeSpecificDatabase", database},
                {"createRefresh", true},
                {"storeID", storeId}};
  };
  struct Case {
    const char* name;
    std::shared_ptr<backend::EmbeddedBackend> caller;
    Json body;
  };
  const std::vector<Case> refused = {
      {"other shop's member", stranger, renewal(shopDb)},
      {"member naming another database", user, renewal("fremddb")},
      {"unknown application", user, Json{{"application", "other"}, {"storeID", storeId}}},
      {"body without store", user, Json{{"application", "lexoffice"}, {"code", "x"}}},
  };
  for (const auto& c : refused) {
    // The execution itself goes through for a signed-in caller, and the refusal stands in the
    // response body as an error entry.
    const auto answer =
        Json::parse(backend::Functions(c.caller)
                        .createExecution(ids::tokenFunction, c.body.dump())["responseBody"]
                        .get<std::string>());
    EXPECT_TRUE(answer.contains("error")) << c.name;
  }
  // No refused call got as far as the service. A single one that did would have used up the
  // refresh token.
  EXPECT_EQ(lex.tokenRequests(), 0);
  // A guest does not get to run the function at all, so here the call throws instead of answering.
  EXPECT_THROW(
      backend::Functions(guest()).createExecution(ids::tokenFunction, renewal(shopDb).dump()),
      backend::BackendException);

  // The same body that the stranger sent works for the shop's member, with the refresh token still
  // unused.
  const auto answer =
      frame::callFunction(backend::Functions(user), ids::tokenFunction, renewal(shopDb));
  EXPECT_TRUE(answer.contains("id"));
  EXPECT_EQ(lex.tokenRequests(), 1);
}

TEST_F(PartnerRepositoryTest, TokensAreRenewedBelowFiveMinutesLeft) {
  // The integer division cuts off the fraction: 12'345'678 microseconds become 12'000'000.
  ManualClock clock(nowMicros() / 1'000'000 * 1'000'000);  // whole seconds: exact edges
  lex.addRefreshToken("ref-1");
  struct Case {
    int secondsLeft;
    bool renewed;
  };
  // The limit itself still counts as enough: 300 seconds left keep the token, 299 renew it. An
  // access token that already ran out is renewed like one about to.
  for (const Case& c : {Case{301, false}, Case{300, false}, Case{299, true}, Case{-60, true}}) {
    // Lets the count below cover this round only.
    lex.http.clearRequests();
    const auto id = storeConnection("ref-1", DateTime::now().addSeconds(c.secondsLeft),
                                    DateTime::now().addDays(30));
    const auto given = readConnection(id);
    const auto result = repository().refreshToken(PartnerConfiguration::lexoffice(), given);
    EXPECT_EQ(lex.tokenRequests(), c.renewed ? 1 : 0) << c.secondsLeft;
    if (c.renewed) {
      EXPECT_NE(result.accessToken, given.accessToken);
      EXPECT_NE(result.refreshToken, "ref-1");
      EXPECT_EQ(result.id, id);
      // The fake grants 3600 seconds; the check leaves one second for rounding.
      EXPECT_FALSE(result.accessDies.isBefore(DateTime::now().addSeconds(3599)));
      // What the caller gets must equal what is stored, or the next reader would work with a used
      // refresh token.
      EXPECT_EQ(result, readConnection(id));
      // The renewal used up ref-1, and the next round stores a connection with it again.
      lex.addRefreshToken("ref-1");
    } else {
      EXPECT_EQ(result, given) << c.secondsLeft;
    }
    // Leaves no connection behind that the next round could pick up.
    server->deleteDocument(shopDb, ids::accountingConnections, id);
  }
}

TEST_F(PartnerRepositoryTest, ARefusedRenewalThrowsTheFunctionsText) {
  // The service no longer knows the refresh token.
  const auto id = storeConnection("ref-alt", DateTime::now(), DateTime::now().addDays(1));
  try {
    repository().refreshToken(PartnerConfiguration::lexoffice(), readConnection(id));
    FAIL() << "no error";
  } catch (const FunctionError& e) {
    // The status of the service has to survive the way through the function into the exception's
    // text.
    EXPECT_NE(std::string(e.what()).find("Fehlercode 400"), std::string::npos) << e.what();
  }
}

TEST_F(PartnerRepositoryTest, TwoRenewalsWithOneRotatingRefreshTokenBothSucceed) {
  lex.addRefreshToken("ref-1");
  const auto id =
      storeConnection("ref-1", DateTime::now().addSeconds(30), DateTime::now().addDays(30));
  // Read before either renewal, so both threads and the late caller hold ref-1.
  const auto stale = readConnection(id);
  // Two repositories of two screens, each with the same connection, at the same time.
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  // Sized beforehand, so each thread writes its own element and needs no lock.
  std::vector<PartnerConnection> results(2);
  for (int i = 0; i < 2; ++i)
    threads.emplace_back([&, i] {
      auto repo = repository();
      results[i] = repo.refreshToken(PartnerConfiguration::lexoffice(), stale);
      ++ok;
    });
  // The results may be read only after both threads have ended.
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok, 2);
  // The fake takes ref-1 once, so a second request would have failed. One caller renews and the
  // other has to get the stored outcome.
  EXPECT_EQ(lex.tokenRequests(), 1);
  EXPECT_EQ(results[0].accessToken, results[1].accessToken);
  EXPECT_EQ(results[0].refreshToken, "ref-new-1");

  // A caller that kept the old connection later still gets the good one.
  const auto late = repository().refreshToken(PartnerConfiguration::lexoffice(), stale);
  EXPECT_EQ(late.accessToken, results[0].accessToken);
  EXPECT_EQ(lex.tokenRequests(), 1);
}

TEST_F(PartnerRepositoryTest, OnlyConnectionsWithALiveRefreshTokenAreListed) {
  // Its access token has already ended, which does not matter for the list: the refresh token can
  // still get a new one.
  const auto live = storeConnection("r1", DateTime::now(), DateTime::now().addDays(1));
  storeConnection("r2", DateTime::now(), DateTime::now().addDays(-1));
  repository().startLoginFlow(PartnerConfiguration::lexoffice());  // pending: not a connection
  const auto list = repository().listAllConnections();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, live);
}

TEST_F(PartnerRepositoryTest, TheStreamReportsConnectionsOfTheWatchedUseCase) {
  auto repo = repository();
  // Guards elements, which the callback fills while the test is waiting.
  std::mutex m;
  std::vector<std::optional<PartnerConnection>> elements;
  auto subscription = repo.connectedPartners(
      [&](std::optional<PartnerConnection> c) {
        std::lock_guard lock(m);
        elements.push_back(std::move(c));
      },
      std::string("lexoffice"));
  EXPECT_TRUE(lex.pauses.empty());  // the old watch is closed at once; nobody blocks

  repo.startLoginFlow(PartnerConfiguration::lexoffice());
  // Waits for the event to arrive. The lock is taken anew for each look, so the callback can add
  // its element in between.
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(m);
    return elements.size() == 1;
  }));
  const auto id = storeConnection("r1", DateTime::now().addHours(1), DateTime::now().addDays(1));
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(m);
    return elements.size() == 2;
  }));
  {
    std::lock_guard lock(m);
    EXPECT_FALSE(elements[0]);  // the pending document
    // An ASSERT, because the next lines read the connection inside.
    ASSERT_TRUE(elements[1]);
    EXPECT_EQ(elements[1]->id, id);
    EXPECT_EQ(elements[1]->accessToken, "tok-1");
  }

  // Deleted: reported, so that the list is loaded again.
  server->deleteDocument(shopDb, ids::accountingConnections, id);
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(m);
    return elements.size() == 3;
  }));
  {
    std::lock_guard lock(m);
    // A deletion comes with the connection that was removed, unlike the empty element for the
    // pending document.
    ASSERT_TRUE(elements[2]);
    EXPECT_EQ(elements[2]->id, id);
  }

  repo.cancelSubscription();
  EXPECT_FALSE(subscription.active());
  // Would have been a fourth element while the subscription was active.
  storeConnection("r2", DateTime::now(), DateTime::now().addDays(1));
  // That nothing comes cannot be polled for, so the test gives a late event real time to show up
  // before it counts.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  std::lock_guard lock(m);
  EXPECT_EQ(elements.size(), 3u);
}

TEST_F(PartnerRepositoryTest, RemovingTheConnectionDeletesEverySubscription) {
  // Gives the store an organization, so that its clearing by removePartner() can be seen.
  server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                         Json{{"lexOrganizationId", "org-7"}}, std::nullopt);
  // Two of them, so that deleting just the first would not be enough.
  lex.addSubscription("sub-1");
  lex.addSubscription("sub-2");
  const auto id = storeConnection("r1", DateTime::now().addHours(1), DateTime::now().addDays(1));
  repository().removePartner(PartnerConfiguration::lexoffice(), readConnection(id));

  EXPECT_TRUE(lex.subscriptions().empty());
  const auto list = lex.requests("GET", "/v1/event-subscriptions").at(0);
  // The calls use the access token of the connection being removed, so they have to come before
  // its document is lost.
  EXPECT_EQ(list.header("Authorization"), "Bearer tok-1");
  EXPECT_EQ(list.header("Accept"), "application/json");
  EXPECT_EQ(lex.requests("DELETE", "/v1/event-subscriptions/sub-2").size(), 1u);
  // The field is emptied on the store, and the connection's document is gone as well.
  EXPECT_TRUE(storeDocument()["lexOrganizationId"].is_null());
  EXPECT_THROW(server->getDocument(shopDb, ids::accountingConnections, id, {}),
               backend::BackendException);
}

TEST_F(PartnerRepositoryTest, RemovingStillWorksWhenTheServiceRefuses) {
  server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                         Json{{"lexOrganizationId", "org-7"}}, std::nullopt);
  struct Case {
    const char* name;
    // An empty function marks the case in which the service cannot be reached; the loop then
    // changes the port instead of the answer.
    std::function<std::optional<FakeResponse>(const RecordedRequest&)> answer;
  };
  const std::vector<Case> cases = {
      {"list refused",
       [](const RecordedRequest& r) -> std::optional<FakeResponse> {
         // Matches only the bare list path, so other requests get the fake's usual answers.
         if (r.path == "/v1/event-subscriptions") return FakeResponse{500, "Error", "{}"};
         return std::nullopt;
       }},
      {"service unreachable", nullptr},
  };
  for (const auto& c : cases) {
    lex.addSubscription("sub-1");
    // Set anew in each round, so the refusal of the first does not carry over into the second.
    lex.override = c.answer;
    // Declared outside the if so that the changed port lasts to the end of the round.
    std::optional<ScopedEnv> away;
    if (!c.answer) away.emplace("KORVANTO_LEXOFFICE_PORT", "1");
    const auto id = storeConnection("r1", DateTime::now().addHours(1), DateTime::now().addDays(1));
    // Trouble with the service must not reach the caller: the local clean-up checked below has to
    // happen all the same.
    EXPECT_NO_THROW(
        repository().removePartner(PartnerConfiguration::lexoffice(), readConnection(id)))
        << c.name;
    EXPECT_TRUE(storeDocument()["lexOrganizationId"].is_null()) << c.name;
    EXPECT_THROW(server->getDocument(shopDb, ids::accountingConnections, id, {}),
                 backend::BackendException)
        << c.name;
  }
}

}  // namespace
}  // namespace korvanto::test
