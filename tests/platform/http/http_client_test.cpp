/*
 * Checks the HTTP client from both ends: what http::send returns or throws, and what reached a
 * fake server on loopback. The fixture's tests set a handler or silence the server, send through
 * base(), and then compare the answer with the recorded requests. The settings tests need no
 * server: they cover the service origin built from environment values, percent encoding and the
 * replaceable sleeper behind http::pause.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/http/fake_http_server.h"
#include "platform/http/http_client.h"
#include "support/test_env.h"

namespace korvanto::test {
namespace {

class HttpClientTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so every test starts with its own port and an
  // empty list of requests.
  FakeHttpServer server;
  std::string base() const { return "http://127.0.0.1:" + std::to_string(server.port()); }
};

TEST_F(HttpClientTest, SendsMethodHeadersInOrderAndBody) {
  server.setHandler([](const RecordedRequest&) {
    return FakeResponse{201, "Created", R"({"id":"c1"})"};
  });
  http::Request r;
  r.method = "PUT";
  // The encoded slash must arrive as it was written: were it decoded on the way, the path would
  // gain another segment.
  r.url = base() + "/v1/contacts/a%2Fb?x=1";
  r.headers = {{"Authorization", "Bearer geheim"},
               {"Content-Type", "application/json"},
               {"Accept", "application/json"}};
  r.body = R"({"name":"Müller"})";
  const auto answer = http::send(r);
  EXPECT_EQ(answer.status, 201);
  EXPECT_EQ(answer.reason, "Created");
  EXPECT_EQ(answer.body, R"({"id":"c1"})");

  const auto got = server.requests().at(0);
  EXPECT_EQ(got.method, "PUT");
  EXPECT_EQ(got.path, "/v1/contacts/a%2Fb");
  EXPECT_EQ(got.query, "x=1");
  EXPECT_EQ(got.body, r.body);
  // Ours first and in order; nothing of libcurl's own Expect or a second Content-Type.
  std::vector<std::string> names;
  // Other headers are skipped, since the client library may add some of its own. A second
  // Content-Type would still show up, as a fourth name in the list.
  for (const auto& n : got.headerNames())
    if (n == "Authorization" || n == "Content-Type" || n == "Accept") names.push_back(n);
  EXPECT_EQ(names, (std::vector<std::string>{"Authorization", "Content-Type", "Accept"}));
  EXPECT_EQ(got.header("Expect"), "");
}

TEST_F(HttpClientTest, EveryMethodAndBinaryBodies) {
  // The length is given because the data holds a zero byte: built from the bare literal, the
  // string would end after the 8 characters of "%PDF-1.4" instead of having 11 bytes.
  const std::string pdf("%PDF-1.4\0\x01\xff", 11);
  server.setHandler([&](const RecordedRequest&) { return FakeResponse{200, "OK", pdf}; });
  for (const char* method : {"GET", "POST", "PUT", "DELETE"}) {
    http::Request r;
    r.method = method;
    r.url = base() + "/x";
    const auto answer = http::send(r);
    EXPECT_EQ(answer.body, pdf) << method;
  }
  const auto got = server.requests();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].method, "GET");
  EXPECT_EQ(got[1].method, "POST");
  // header() gives "" for a missing header, so "0" proves that a POST without a body still states
  // its length.
  EXPECT_EQ(got[1].header("Content-Length"), "0");
  EXPECT_EQ(got[2].method, "PUT");
  EXPECT_EQ(got[3].method, "DELETE");
}

TEST_F(HttpClientTest, ErrorStatusesAndRedirectsComeBackAsTheyAre) {
  server.setHandler([](const RecordedRequest& r) {
    // The redirect points to port 1, not to this server. A client that followed it would not come
    // back with the 302 itself.
    if (r.path == "/moved")
      return FakeResponse{302, "Found", "", "text/plain", {{"Location", "http://127.0.0.1:1/"}}};
    return FakeResponse{406, "Not Acceptable", R"({"message":"nein"})"};
  });
  EXPECT_EQ(http::send({.url = base() + "/moved"}).status, 302);
  const auto refused = http::send({.url = base() + "/x"});
  EXPECT_EQ(refused.status, 406);
  EXPECT_EQ(refused.reason, "Not Acceptable");
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(HttpClientTest, RefusedRequestsSendNothing) {
  struct Case {
    const char* name;
    http::Request request;
  };
  // The last three cases aim at the running server, so the empty request list below shows that
  // they were refused before anything was sent. The first three have other targets or none, and
  // for them only the exception counts.
  const std::vector<Case> cases = {
      {"plain http beyond this machine", {.url = "http://example.com/v1/contacts"}},
      {"other scheme", {.url = "ftp://127.0.0.1/x"}},
      {"no address", {.url = "nicht eine adresse"}},
      {"header line break", {.url = base() + "/x", .headers = {{"Accept", "a\r\nX-Evil: 1"}}}},
      {"header name with colon", {.url = base() + "/x", .headers = {{"A:b", "c"}}}},
      {"unknown method", {.method = "PATCH", .url = base() + "/x"}},
  };
  for (const auto& c : cases) EXPECT_THROW(http::send(c.request), http::HttpError) << c.name;
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpClientTest, NetworkFailuresAreGermanErrors) {
  // The server accepts the connection but never answers, so only the client's own time-out can end
  // the request.
  server.setSilent(true);
  http::Request r{.url = base() + "/x"};
  r.totalTimeout = std::chrono::seconds(1);
  const auto start = std::chrono::steady_clock::now();
  try {
    http::send(r);
    FAIL() << "no time-out";
  } catch (const http::HttpError& e) {
    EXPECT_NE(std::string(e.what()).find("Zeitüberschreitung"), std::string::npos) << e.what();
  }
  // The request's own time-out ended it: not sooner, and long before the default one
  // (a minute) would have. The upper margin is wide so that a busy machine passes.
  const auto waited = std::chrono::steady_clock::now() - start;
  // The lower bound rules out an error that came at once for some other reason, such as a refused
  // connection.
  EXPECT_GE(waited, r.totalTimeout);
  EXPECT_LT(waited, http::Request{}.totalTimeout / 2);

  // A port nobody listens on.
  try {
    http::send({.url = "http://127.0.0.1:1/x"});
    FAIL() << "no error";
  } catch (const http::HttpError& e) {
    EXPECT_NE(std::string(e.what()).find("Keine Verbindung"), std::string::npos) << e.what();
  }
}

TEST(HttpSettings, ServiceOriginFromSettings) {
  {
    // nullopt removes the variables, so the defaults are tested even when the calling environment
    // sets them. Without a port setting the origin carries no port.
    ScopedEnv scheme("KORVANTO_LEXOFFICE_SCHEME", std::nullopt);
    ScopedEnv port("KORVANTO_LEXOFFICE_PORT", std::nullopt);
    EXPECT_EQ(http::serviceOrigin("api.example.com"), "https://api.example.com");
  }
  {
    ScopedEnv scheme("KORVANTO_LEXOFFICE_SCHEME", "http");
    ScopedEnv port("KORVANTO_LEXOFFICE_PORT", "8080");
    EXPECT_EQ(http::serviceOrigin("127.0.0.1"), "http://127.0.0.1:8080");
  }
  struct Bad {
    const char* scheme;
    const char* port;
    const char* host;
  };
  // Each entry spoils one part: a host with a path, an empty host, an unknown scheme, a port above
  // 65535, a port with a trailing letter and a host with an "@".
  for (const Bad& b : {Bad{"https", "", "evil.com/x"}, Bad{"https", "", ""},
                       Bad{"gopher", "", "a.example"}, Bad{"https", "70000", "a.example"},
                       Bad{"https", "80a", "a.example"}, Bad{"https", "", "a@b.example"}}) {
    // ScopedEnv reloads the configuration when it sets and when it restores a value, so each round
    // sees its own pair and leaves nothing for the next.
    ScopedEnv scheme("KORVANTO_LEXOFFICE_SCHEME", b.scheme);
    ScopedEnv port("KORVANTO_LEXOFFICE_PORT", b.port);
    EXPECT_THROW(http::serviceOrigin(b.host), http::HttpError) << b.scheme << b.port << b.host;
  }
}

TEST(HttpSettings, PercentEncodingKeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(http::percentEncode("aZ09-._~"), "aZ09-._~");
  EXPECT_EQ(http::percentEncode("a/b?c=d&e f"), "a%2Fb%3Fc%3Dd%26e%20f");
  // Encoding works on the UTF-8 bytes, not on characters: "ü" is the two bytes C3 and BC and
  // becomes two escapes.
  EXPECT_EQ(http::percentEncode("ü"), "%C3%BC");
  // Dots are unreserved and stay, so encoding alone does not change the meaning of a ".." segment
  // in a path.
  EXPECT_EQ(http::percentEncode(".."), "..");
}

TEST(HttpSettings, PauseGoesThroughTheReplacedSleeper) {
  std::vector<std::chrono::milliseconds> asked;
  http::setSleeper([&](std::chrono::milliseconds d) { asked.push_back(d); });
  http::pause(std::chrono::seconds(1));
  // The replacement holds a reference to the local list, so it must be taken out before the test
  // returns.
  http::setSleeper({});
  EXPECT_EQ(asked, (std::vector<std::chrono::milliseconds>{std::chrono::seconds(1)}));
}

}  // namespace
}  // namespace korvanto::test
