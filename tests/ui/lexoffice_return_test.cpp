/*
 * Checks how a lexoffice sign-in comes back, once on the return page and once at a receiver
 * listening on this computer. The page test drives a bloc with a scripted exchange function and
 * compares the label text and the number of calls. The receiver tests run a whole round: the
 * repository starts a sign-in, its URL is recorded, the fake issues a code for it, and a real HTTP
 * request carries code and state back to the receiver. The receiver passes both to the same
 * repository, and the accounting connections in the shop's database show whether anything was
 * stored.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTcpServer>
#include <QUrlQuery>
#include <future>

#include "app/lexoffice_return_receiver.h"
#include "features/administration/partners/lexoffice_return_screen.h"
#include "functions/server_functions.h"
#include "functions/partner/lexoffice_fake.h"
#include "packages/partner_repository/appwrite_partner_repository.h"
#include "platform/http/http_client.h"
#include "ui_fixture.h"

namespace korvanto::test {
namespace {

// Compared with the label's whole text, line break included; the receiver tests look only for the
// first sentence in the HTML.
const QString kReturnSuccess =
    QStringLiteral("Anmeldung erfolgreich.\nSie können dieses Fenster schließen.");
const QString kReturnFailure = QStringLiteral(
    "Anmeldung fehlgeschlagen.\nVersuchen Sie es erneut oder kontaktieren Sie den Korvanto "
    "Support.");

TEST(LexofficeReturnPage, ShowsWhetherTheTokenFunctionStoredTheConnection) {
  struct Case {
    const char* name;
    std::string code;
    std::string state;
    // Plays the token function: true means stored, false refused, and an exception a failed
    // backend.
    std::function<bool()> answer;
    QString text;
    int calls;
  };
  // Three cases end in the same failure text, so the call count tells them apart: 0 when there is
  // nothing to exchange, 1 when the exchange ran and did not succeed.
  const std::vector<Case> cases = {
      {"no query values", "", "", [] { return true; }, kReturnFailure, 0},
      {"stored", "c1", "db__s1__n", [] { return true; }, kReturnSuccess, 1},
      {"refused", "c1", "db__s1__n", [] { return false; }, kReturnFailure, 1},
      {"backend failure", "c1", "db__s1__n",
       []() -> bool { throw std::runtime_error("Netzwerk"); }, kReturnFailure, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the bloc and the page, so it outlives them: the exchange function holds it
    // by reference.
    std::atomic<int> calls{0};
    auto bloc = std::make_shared<LexofficeReturnBloc>(
        [&](const std::string& code, const std::string& state) {
          ++calls;
          EXPECT_EQ(code, c.code);
          EXPECT_EQ(state, c.state);
          return c.answer();
        });
    LexofficeReturnScreen page(bloc, c.code, c.state);
    page.resize(800, 600);
    EXPECT_EVENTUALLY_EQ(text(&page, "lexofficeReturn.text"), c.text);
    EXPECT_EQ(calls.load(), c.calls);
    // Sent a second time (a reload of the page), the return is not exchanged again.
    bloc->add(ExchangeLexofficeCode{c.code, c.state});
    // The expected count is the one already reached, so without this wait the check could pass
    // before the second event was handled.
    bloc->waitUntilIdle();
    EXPECT_EQ(calls.load(), c.calls);
  }
}

// A free port on this computer for the return address.
quint16 returnFreePort() {
  // Port 0 lets the system pick a free port. The probe closes when the function returns, which
  // frees the port for the receiver.
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// Members are built in the order declared: the port comes first because the environment value is
// made from it, and that value is in place before the receiver is constructed.
class LexofficeReceiverTest : public UiTest {
 protected:
  LexofficeFake lex;
  quint16 port = returnFreePort();
  ScopedEnv frontEnd{"KORVANTO_WEB_FRONTEND_URL",
                     "http://127.0.0.1:" + std::to_string(port)};
  LexofficeReturnReceiver receiver;
  std::vector<std::string> opened;
  std::shared_ptr<AppwritePartnerRepository> partners;

  void SetUp() override {
    UiTest::SetUp();
    registerServerFunctions();
    lex.returnAddress = "http://127.0.0.1:" + std::to_string(port) + "/authentication/lexoffice";
    server->createDatabase(ids::globalDatabase, "global", "");
    server->createCollection(ids::globalDatabase, ids::stores, "stores");
    const std::string team = "team:" + teamId;
    server->createDocument(ids::globalDatabase, ids::stores, "store1",
                           Json{{"storeName", "Werkstatt"},
                                {"teamID", teamId},
                                {"storeSpecificDatabase", shopDb}},
                           std::vector<std::string>{"read(\"" + team + "\")"});
    // The opener records each sign-in URL in opened instead of showing a browser, and is given the
    // receiver that waits for the return.
    partners = std::make_shared<AppwritePartnerRepository>(
        user, lexofficeReturnOpener([this](const std::string& url) { opened.push_back(url); },
                                    &receiver));
    // The exchange goes to the repository that started the sign-in. The lambda holds its own
    // shared pointer, so the repository lives as long as the exchange is set.
    receiver.setExchange([p = partners](const std::string& code, const std::string& state) {
      return p->completeLoginFlow(code, state);
    });
  }

  // Starts a sign-in and plays the service's part; returns the state it hands back.
  std::string startSignIn(const std::string& code) {
    partners->startLoginFlow(PartnerConfiguration::lexoffice());
    // Reads the newest URL, as a test may start several sign-ins; startLoginFlow must have called
    // the opener by the time it returns.
    const QUrlQuery query(QUrl(QString::fromStdString(opened.back())));
    lex.issueCode(code, query.queryItemValue("code_challenge").toStdString());
    // Fully decoded, so callers must percent-encode the state again before putting it into a
    // query.
    return query.queryItemValue("state", QUrl::FullyDecoded).toStdString();
  }
  // The browser coming back: a request to the program, the GUI thread answering it.
  http::Response browserReturns(const std::string& pathAndQuery) {
    // The request blocks its thread, so it runs on a second one while waitFor lets this thread
    // answer it. An HttpError thrown there comes out of get() here.
    auto answer = std::async(std::launch::async, [this, pathAndQuery] {
      http::Request r;
      r.url = "http://127.0.0.1:" + std::to_string(port) + pathAndQuery;
      r.totalTimeout = std::chrono::seconds(20);
      return http::send(r);
    });
    waitFor([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return answer.get();
  }
  long long connections() {
    return server
        ->listDocuments(shopDb, ids::accountingConnections,
                        {backend::Query::equal("useCase", "lexoffice")})
        .total;
  }
};

TEST_F(LexofficeReceiverTest, TheProgramAnswersTheReturnOfItsOwnSignInOnce) {
  EXPECT_FALSE(receiver.listening());
  const std::string state = startSignIn("code-1");
  EXPECT_TRUE(receiver.listening());
  bool reported = false;
  receiver.onFinished([&](bool stored) { reported = stored; });
  // A browser's icon request is not the return and leaves the receiver waiting.
  EXPECT_EQ(browserReturns("/favicon.ico").status, 404);
  EXPECT_TRUE(receiver.listening());
  const auto answer = browserReturns("/authentication/lexoffice?code=code-1&state=" +
                                     http::percentEncode(state));
  EXPECT_EQ(answer.status, 200);
  EXPECT_NE(answer.body.find("Anmeldung erfolgreich."), std::string::npos);
  EXPECT_NE(answer.body.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_TRUE(reported);
  EXPECT_EQ(connections(), 1);
  // One request only: the port is closed now, a replay reaches nothing.
  EXPECT_FALSE(receiver.listening());
  // With the port closed there is no response to read a status from, so the request fails with an
  // exception.
  EXPECT_THROW(browserReturns("/authentication/lexoffice?code=code-1&state=" +
                              http::percentEncode(state)),
               http::HttpError);
  EXPECT_EQ(connections(), 1);
}

TEST_F(LexofficeReceiverTest, AReturnNotOfThePendingSignInIsRefusedAndEndsIt) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string& state)> query;
  };
  const std::vector<Case> cases = {
      {"forged nonce",
       [](const std::string& state) {
         // Another last letter: the random one may be "X" itself.
         const char other = state.back() == 'X' ? 'Y' : 'X';
         // Only the last letter changes, so the database and store parts still match and the
         // refusal rests on the nonce alone.
         return "code=code-1&state=" +
                http::percentEncode(state.substr(0, state.size() - 1) + other);
       }},
      {"another shop",
       [this](const std::string& state) {
         // Keeps the real nonce and swaps the database: "db__store1__abc" becomes
         // "other__store1__abc", as rfind gives 10 and the nonce starts at 12.
         return "code=code-1&state=" +
                http::percentEncode("other__store1__" + state.substr(state.rfind("__") + 2));
       }},
      {"no state", [](const std::string&) { return std::string("code=code-1"); }},
      {"no code",
       [](const std::string& state) { return "state=" + http::percentEncode(state); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a new sign-in, because the refusal before it closed the receiver.
    const std::string state = startSignIn("code-1");
    ASSERT_TRUE(receiver.listening());
    const auto answer = browserReturns("/authentication/lexoffice?" + c.query(state));
    // A 400 ends the sign-in, unlike the 404 for an unrelated path, which leaves the receiver
    // waiting.
    EXPECT_EQ(answer.status, 400);
    EXPECT_NE(answer.body.find("Anmeldung fehlgeschlagen."), std::string::npos);
    EXPECT_FALSE(receiver.listening());
    EXPECT_EQ(connections(), 0);
  }
}

TEST_F(LexofficeReceiverTest, OnlyAReturnAddressOnThisComputerIsServed) {
  struct Case {
    const char* redirect;
    bool here;
  };
  for (const Case& c : std::vector<Case>{{"http://127.0.0.1:8080/authentication/lexoffice", true},
                                         {"http://localhost/authentication/lexoffice", true},
                                         {"http://[::1]:9000/authentication/lexoffice", true},
                                         {"https://werkstatt.example/authentication/lexoffice", false},
                                         {"http://192.168.1.5/authentication/lexoffice", false}}) {
    SCOPED_TRACE(c.redirect);
    // Encoded so that the whole address stays one value of the outer query.
    const QUrl url(QString::fromStdString("https://app.example/oauth2/authorize?redirect_uri=" +
                                          http::percentEncode(c.redirect) + "&state=db__s__n"));
    EXPECT_EQ(LexofficeReturnReceiver::returnsHere(url), c.here);
  }
  // After the deadline nothing listens any more.
  startSignIn("code-2");
  // Without this check a receiver that never listened would also pass the last line.
  ASSERT_TRUE(receiver.listening());
  // Replaces the pending sign-in's wait with one of deadline 1, so the test sees it run out
  // without any request.
  receiver.expect(QUrl("http://127.0.0.1:" + QString::number(port) + "/authentication/lexoffice"),
                  "x__y__z", 1);
  EXPECT_EVENTUALLY_EQ(receiver.listening(), false);
}

}  // namespace
}  // namespace korvanto::test
