// The remote client against the loopback server: what goes over the wire (routes,
// headers, JSON shapes of the reference), errors equal to the embedded backend's, the
// session file, the endpoint rules, chunked uploads and executions.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>

#include <regex>

#include "platform/backend/remote/remote_fixture.h"
#include "support/test_env.h"

namespace korvanto::test {
namespace {

using backend::BackendException;
using backend::RemoteBackendClient;

class RemoteProtocol : public RemoteShopTest {};

TEST_F(RemoteProtocol, AnswersHaveTheReferenceShapesAndRequestsTheHeaders) {
  backend::FunctionRegistry::instance().add("remote-echo", [](const backend::FunctionCall& call) {
    return Json{{"caller", call.caller.userId}, {"body", call.body}}.dump();
  });
  auto owner = remoteOwner();
  backend::Databases db(owner);
  const auto doc = db.createDocument(shopDb, ids::statuses, "unique()", Json{{"name", "Neu"}});
  const auto docId = doc.at("$id").get<std::string>();
  db.listDocuments(shopDb, ids::statuses, {backend::Query::limit(5)});
  db.updateDocument(shopDb, ids::statuses, docId, Json{{"name", "Alt"}});
  failureOf([&] { db.getDocument(shopDb, ids::statuses, "fehlt"); });
  const auto file =
      backend::Storage(owner).createFile(ids::jobHistoryImages, "unique()", "a.jpg", "JPEG");
  owner->createExecution("remote-echo", "hallo", false);
  owner->getAccount();
  owner->listTeams({});
  owner->listMemberships(teamId, {});
  db.deleteDocument(shopDb, ids::statuses, docId);
  backend::FunctionRegistry::instance().remove("remote-echo");

  // The models of the reference (its examples' keys), per route.
  struct Shape {
    const char* method;
    const char* path;  // regular expression below /v1
    int status;
    std::vector<std::string> keys;
  };
  const std::vector<std::string> document{"$id",        "$collectionId", "$databaseId",
                                          "$createdAt", "$updatedAt",    "$permissions"};
  const Shape shapes[] = {
      {"POST",
       "/account/sessions/email",
       201,
       {"$id", "$createdAt", "userId", "expire", "provider", "current", "secret"}},
      {"POST", "/databases/[^/]+/collections/[^/]+/documents", 201, document},
      {"GET", "/databases/[^/]+/collections/[^/]+/documents", 200, {"total", "documents"}},
      {"PATCH", "/databases/[^/]+/collections/[^/]+/documents/[^/]+", 200, document},
      {"GET",
       "/databases/[^/]+/collections/[^/]+/documents/fehlt",
       404,
       {"message", "code", "type", "version"}},
      {"POST",
       "/storage/buckets/[^/]+/files",
       201,
       {"$id", "bucketId", "$createdAt", "name", "mimeType", "sizeOriginal", "chunksTotal",
        "chunksUploaded"}},
      {"POST",
       "/functions/remote-echo/executions",
       201,
       {"$id", "$createdAt", "functionId", "trigger", "status", "requestMethod", "requestPath",
        "responseStatusCode", "responseBody", "logs", "errors", "duration"}},
      {"GET", "/account", 200, {"$id", "$createdAt", "name", "email", "status", "prefs"}},
      {"GET", "/teams", 200, {"total", "teams"}},
      {"GET", "/teams/[^/]+/memberships", 200, {"total", "memberships"}},
      {"DELETE", "/databases/[^/]+/collections/[^/]+/documents/[^/]+", 204, {}},
  };
  const auto exchanges = appwrite->exchanges();
  for (const auto& shape : shapes) {
    SCOPED_TRACE(std::string(shape.method) + " " + shape.path);
    const std::regex route(std::string("/v1") + shape.path);
    auto it = std::find_if(exchanges.begin(), exchanges.end(), [&](const ServerExchange& e) {
      return e.request.method == shape.method && std::regex_match(e.request.path, route);
    });
    ASSERT_NE(it, exchanges.end());
    EXPECT_EQ(it->status, shape.status);
    if (shape.keys.empty()) {
      EXPECT_TRUE(it->body.empty());
      continue;
    }
    const Json body = Json::parse(it->body);
    for (const auto& key : shape.keys) EXPECT_TRUE(body.contains(key)) << key;
  }

  // Every request names the project and pins the answer format; the session travels in
  // its header once there is one, never in the address.
  for (const auto& e : exchanges) {
    SCOPED_TRACE(e.request.method + " " + e.request.path);
    EXPECT_EQ(e.request.header("X-Appwrite-Project"), AppwriteTestServer::kProject);
    EXPECT_EQ(e.request.header("X-Appwrite-Response-Format"), "1.8.0");
    const std::string session = e.request.header("X-Appwrite-Session");
    EXPECT_EQ(session.empty(), e.request.path == "/v1/account/sessions/email");
    for (const auto& [name, value] : e.request.query)
      if (!session.empty()) {
        EXPECT_EQ(value.find(session), std::string::npos);
      }
  }
  const Json execution =
      Json::parse(std::find_if(exchanges.begin(), exchanges.end(), [](auto& e) {
                    return e.request.path == "/v1/functions/remote-echo/executions";
                  })->body);
  EXPECT_EQ(execution.at("status"), "completed");
  EXPECT_EQ(Json::parse(execution.at("responseBody").get<std::string>()).at("caller"),
            user->caller().userId);
  EXPECT_EQ(file.at("name"), "a.jpg");
  // The session's secret stays with the client.
  EXPECT_EQ(
      remoteGuest()->createEmailPasswordSession(kShopOwnerEmail, kShopOwnerPassword).at("secret"),
      "");
}

TEST_F(RemoteProtocol, ErrorsAreTheEmbeddedBackendsOwn) {
  auto remote = remoteOwner();
  auto remoteGuestClient = remoteGuest();
  auto localGuest = guest();
  struct Case {
    const char* what;
    std::function<void(backend::BackendClient&)> call;
    bool asGuest = false;
  };
  const Case cases[] = {
      {"missing document", [&](auto& c) { c.getDocument(shopDb, ids::statuses, "fehlt", {}); }},
      {"unknown collection", [&](auto& c) { c.listDocuments(shopDb, "gibtsnicht", {}); }},
      {"invalid id",
       [&](auto& c) { c.createDocument(shopDb, ids::statuses, "-x", Json::object(), {}); }},
      {"broken query",
       [&](auto& c) { c.listDocuments(shopDb, ids::statuses, {"{\"method\":\"nope\"}"}); }},
      {"delete missing file", [&](auto& c) { c.deleteFile(ids::jobHistoryImages, "fehlt"); }},
      {"unknown function", [&](auto& c) { c.createExecution("gibtsnicht", "", false); }},
      {"second sign-in", [&](auto& c) { c.createEmailPasswordSession(kShopOwnerEmail, "x"); }},
      {"guest account", [&](auto& c) { c.getAccount(); }, true},
      {"guest reads the shop", [&](auto& c) { c.listDocuments(shopDb, ids::statuses, {}); }, true},
      {"wrong password",
       [&](auto& c) { c.createEmailPasswordSession(kShopOwnerEmail, "falsch123"); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto expected = failureOf([&] { c.call(c.asGuest ? *localGuest : *user); });
    const auto actual = failureOf([&] { c.call(c.asGuest ? *remoteGuestClient : *remote); });
    ASSERT_TRUE(expected.has_value());
    ASSERT_TRUE(actual.has_value());
    EXPECT_EQ(actual->code(), expected->code());
    EXPECT_EQ(actual->type(), expected->type());
    EXPECT_EQ(actual->message(), expected->message());
    EXPECT_STREQ(actual->what(), expected->what());
  }
  // The server's own text, without a code appended.
  const auto missing = failureOf([&] { remote->getDocument(shopDb, ids::statuses, "fehlt", {}); });
  EXPECT_EQ(missing->message(), "Document with the requested ID could not be found.");
}

TEST_F(RemoteProtocol, IdsAndQueryTextsReachTheServerUnchanged) {
  auto owner = remoteOwner();
  backend::Databases db(owner);
  const std::string tricky = "a&b=c+d #1 / ? ü";
  db.createDocument(shopDb, ids::statuses, "unique()", Json{{"name", tricky}});
  const auto list = db.listDocuments(
      shopDb, ids::statuses, {backend::Query::equal("name", tricky), backend::Query::limit(1)});
  ASSERT_EQ(list.total, 1);
  EXPECT_EQ(list.documents.at(0).at("name"), tricky);
  // An id cannot leave its place in the path: the answer is the embedded backend's for
  // that id, never another route's.
  for (const std::string id : {"../../../account", "..", ".", "", "a/b", "x?y=1"}) {
    SCOPED_TRACE(id);
    const auto local = failureOf([&] { user->getDocument(shopDb, ids::statuses, id, {}); });
    const auto remote = failureOf([&] { db.getDocument(shopDb, ids::statuses, id); });
    ASSERT_TRUE(local && remote);
    EXPECT_EQ(remote->code(), local->code());
    EXPECT_EQ(remote->type(), local->type());
  }
}

TEST_F(RemoteProtocol, SessionIsKeptInAnOwnerOnlyFileForThisServerOnly) {
  const std::string file = dir.file("remote-session");
  {
    auto first = RemoteBackendClient::open(options(file));
    first->createEmailPasswordSession(kShopOwnerEmail, kShopOwnerPassword);
  }
  ASSERT_TRUE(QFile::exists(QString::fromStdString(file)));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(readFile(file).find(kShopOwnerPassword), std::string::npos);

  auto next = RemoteBackendClient::open(options(file));
  EXPECT_EQ(next->getAccount().at("email"), kShopOwnerEmail);
  // The same file under another server address: not sent there.
  auto elsewhere = options(file);
  elsewhere.endpoint = "http://localhost:" + std::to_string(appwrite->port()) + "/v1";
  EXPECT_EQ(failureOf([&] { RemoteBackendClient::open(elsewhere)->getAccount(); })->code(), 401);
  auto otherProject = options(file);
  otherProject.projectId = "anderes-projekt";
  appwrite->clearExchanges();
  failureOf([&] { RemoteBackendClient::open(otherProject)->getAccount(); });
  ASSERT_FALSE(appwrite->exchanges().empty());
  EXPECT_TRUE(appwrite->exchanges().front().request.header("X-Appwrite-Session").empty());

  next->deleteSession("current");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
  EXPECT_EQ(failureOf([&] { next->getAccount(); })->code(), 401);
  EXPECT_EQ(failureOf([&] { RemoteBackendClient::open(options(file))->getAccount(); })->code(),
            401);
}

TEST_F(RemoteProtocol, PasswordChangeNeedsTheOldPassword) {
  auto owner = remoteOwner();
  const auto wrong = failureOf([&] { owner->updatePassword("ganzNeu123", "falsch123"); });
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->code(), 401);
  EXPECT_EQ(wrong->type(), "user_invalid_credentials");
  EXPECT_EQ(owner->updatePassword("ganzNeu123", kShopOwnerPassword).at("email"), kShopOwnerEmail);
  EXPECT_EQ(failureOf([&] {
              remoteGuest()->createEmailPasswordSession(kShopOwnerEmail, kShopOwnerPassword);
            })->code(),
            401);
  EXPECT_NO_THROW(remoteGuest()->createEmailPasswordSession(kShopOwnerEmail, "ganzNeu123"));
}

TEST_F(RemoteProtocol, OnlyEncryptedOrLocalServersAreAccepted) {
  struct Case {
    std::string endpoint;
    std::string project;
    bool accepted;
  };
  const Case cases[] = {
      {"https://server.example/v1", "p1", true},
      {"https://server.example:8443/v1/", "p1", true},
      {"http://127.0.0.1:9/v1", "p1", true},
      {"http://localhost/v1", "p1", true},
      {"http://[::1]:80/v1", "p1", true},
      {"http://server.example/v1", "p1", false},
      {"http://192.168.1.5/v1", "p1", false},
      {"ftp://server.example/v1", "p1", false},
      {"https://nutzer:geheim@server.example/v1", "p1", false},
      {"https://server.example/v1?x=1", "p1", false},
      {"server.example", "p1", false},
      {"", "p1", false},
      {"https://server.example/v1", "", false},
      {"https://server.example/v1", "p 1\r\nX: y", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.endpoint + " / " + c.project);
    RemoteBackendClient::Options o;
    o.endpoint = c.endpoint;
    o.projectId = c.project;
    const auto failure = failureOf([&] { RemoteBackendClient::open(o); });
    EXPECT_EQ(!failure, c.accepted);
    if (failure) {
      EXPECT_EQ(failure->code(), 0);
      EXPECT_FALSE(failure->message().empty());
    }
  }
  RemoteBackendClient::Options plain;
  plain.endpoint = "http://server.example/v1";
  plain.projectId = "p1";
  EXPECT_EQ(failureOf([&] { RemoteBackendClient::open(plain); })->message(),
            "Der Server server.example darf nur über eine verschlüsselte Verbindung (https) "
            "erreicht werden.");
}

TEST_F(RemoteProtocol, LargeFilesGoUpInPartsOfFiveMegabytes) {
  auto owner = remoteOwner();
  backend::Storage storage(owner);
  std::string bytes(RemoteBackendClient::kChunkSize * 2 + 17, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) % 251);
  appwrite->clearExchanges();
  const auto file = storage.createFile(ids::jobHistoryImages, "unique()", "gross.bin", bytes);
  const auto id = file.at("$id").get<std::string>();
  EXPECT_EQ(file.at("chunksTotal"), 3);
  EXPECT_EQ(file.at("chunksUploaded"), 3);
  const auto uploads = appwrite->exchanges();
  ASSERT_EQ(uploads.size(), 3u);
  const std::string total = std::to_string(bytes.size());
  const std::string ranges[] = {"bytes 0-5242879/" + total, "bytes 5242880-10485759/" + total,
                                "bytes 10485760-10485776/" + total};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(uploads[i].request.header("Content-Range"), ranges[i]);
    EXPECT_EQ(uploads[i].request.header("X-Appwrite-ID"), i == 0 ? "" : id);
  }
  EXPECT_EQ(storage.getFileDownload(ids::jobHistoryImages, id), bytes);
  EXPECT_EQ(backend::Storage(user).getFileDownload(ids::jobHistoryImages, id), bytes);

  // One part exactly: no range at all.
  appwrite->clearExchanges();
  storage.createFile(ids::jobHistoryImages, "unique()", "genau.bin",
                     bytes.substr(0, RemoteBackendClient::kChunkSize));
  ASSERT_EQ(appwrite->exchanges().size(), 1u);
  EXPECT_EQ(appwrite->exchanges()[0].request.header("Content-Range"), "");
}

TEST_F(RemoteProtocol, ExecutionsRunForTheCallerAtOnceOrInTheBackground) {
  backend::FunctionRegistry::instance().add("remote-slow", [](const backend::FunctionCall& call) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (call.body == "fehler") throw std::runtime_error("kaputt");
    return Json{{"caller", call.caller.userId}}.dump();
  });
  auto owner = remoteOwner();
  backend::Functions functions(owner);
  const auto done = functions.createExecution("remote-slow", "x");
  EXPECT_EQ(done.at("status"), "completed");
  EXPECT_EQ(Json::parse(done.at("responseBody").get<std::string>()).at("caller"),
            user->caller().userId);
  EXPECT_EQ(functions.createExecution("remote-slow", "fehler").at("status"), "failed");

  const auto started = functions.createExecution("remote-slow", "x", true);
  EXPECT_NE(started.at("status"), "completed");
  Json last;
  EXPECT_TRUE(eventually([&] {
    last = functions.getExecution("remote-slow", started.at("$id").get<std::string>());
    return last.at("status") == "completed";
  }));
  EXPECT_EQ(last.at("$id"), started.at("$id"));
  const auto accepted = appwrite->exchanges();
  EXPECT_TRUE(std::any_of(accepted.begin(), accepted.end(), [](const ServerExchange& e) {
    return e.request.method == "POST" && e.status == 202;
  }));
  // Guests may not run it.
  EXPECT_EQ(failureOf([&] { remoteGuest()->createExecution("remote-slow", "x", false); })->code(),
            401);
  backend::FunctionRegistry::instance().remove("remote-slow");
}

}  // namespace
}  // namespace korvanto::test
