#pragma once
// A server on 127.0.0.1 that speaks the shop server's protocol (REST under /v1 and the
// realtime WebSocket) over an embedded backend folder: every route is a thin
// translation onto the embedded client, so its documents, totals, errors and events are
// the embedded backend's, in the server's status codes, JSON shapes and headers.
// Database transactions stage document requests and replay them on trials of the folder
// (appwrite_test_transactions.cpp). Used by the tests only. One thread per connection; connections are kept alive.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/backend/embedded/embedded_backend.h"

namespace korvanto::test {

struct ServerRequest {
  std::string method;
  std::string path;                                        // as sent, without the query
  std::vector<std::pair<std::string, std::string>> query;  // decoded
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string header(const std::string& name) const;  // case-insensitive, "" when missing
};

// One answered request, for checks of what went over the wire.
struct ServerExchange {
  ServerRequest request;
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // at most the first 64 KiB
};

// Bytes sent instead of an answer, for faults: a broken page, a body cut short, or no
// answer at all until the client gives up.
struct RawAnswer {
  std::string bytes;
  bool silent = false;    // send nothing, hold the connection
  bool carryOut = false;  // the request is carried out first: its answer is lost
};

// Runs an execution as a function runtime beside the server does (with its own client
// back to the server); nothing leaves the function to the embedded backend.
using TestRuntime = std::function<std::optional<std::string>(const std::string& functionId,
                                                             const backend::FunctionCall& call)>;

class AppwriteTestServer {
 public:
  static constexpr const char* kProject = "korvanto-test";
  // The project's API key: with it, every route acts with the server's rights and the
  // administration routes (databases, collections, attributes, indexes, buckets, teams,
  // users, functions, deployments, variables) answer.
  static constexpr const char* kApiKey = "korvanto-test-key-5f1c0d9a7e3b";

  explicit AppwriteTestServer(std::string folder);
  ~AppwriteTestServer();
  AppwriteTestServer(const AppwriteTestServer&) = delete;
  AppwriteTestServer& operator=(const AppwriteTestServer&) = delete;

  int port() const { return port_; }
  std::string endpoint() const;  // http://127.0.0.1:<port>/v1

  std::vector<ServerExchange> exchanges() const;
  void clearExchanges();
  // Takes over the answer of the requests it returns something for (REST only).
  void setFault(std::function<std::optional<RawAnswer>(const ServerRequest&)> fault);
  // The version GET /health/version answers ("1.8.0" unless set).
  void setVersion(const std::string& version) {
    std::lock_guard lock(mutex_);
    version_ = version;
  }
  void setRuntime(TestRuntime runtime) {
    std::lock_guard lock(mutex_);
    runtime_ = std::move(runtime);
  }
  // The database transactions made so far and their states ("pending", "committed",
  // "rolled_back", "failed"), in the order they were made.
  std::vector<std::pair<std::string, std::string>> transactions() const;
  // Cuts every realtime connection at once, as a restarting server would.
  void dropRealtime();
  int realtimeConnections() const;

  // What the administration routes made, for checks: {"databases": {id: {"name",
  // "collections": {id: {"name", "permissions", "documentSecurity", "attributes",
  // "indexes"}}}}, "buckets": {id: {...}}, "users": {id: {"email", "teams"}},
  // "functions": {id: {..., "deployments": [...], "variables": [...]}}}.
  Json adminState() const;
  // The archive of a function's deployment, in upload order ("" when there is none).
  std::string deploymentArchive(const std::string& functionId, std::size_t index) const;

 private:
  struct Connection;
  struct Upload;
  std::string folder_;
  std::shared_ptr<backend::EmbeddedBackend> guest_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Connection>> connections_;
  std::map<std::string, std::shared_ptr<backend::EmbeddedBackend>> sessions_;
  std::map<std::string, std::shared_ptr<Upload>> uploads_;
  std::vector<ServerExchange> exchanges_;
  std::function<std::optional<RawAnswer>(const ServerRequest&)> fault_;
  std::string version_ = "1.8.0";
  TestRuntime runtime_;
  // Database transactions: the document requests staged in each, replayed in order on a
  // trial of the folder for every read and stage, and for good on the commit.
  struct Transaction;
  std::vector<std::shared_ptr<Transaction>> transactions_;
  // The administration routes' records (guarded by mutex_); the databases, collections,
  // buckets, teams and accounts themselves are made in the embedded backend.
  Json admin_ = {{"databases", Json::object()},
                 {"buckets", Json::object()},
                 {"users", Json::object()},
                 {"functions", Json::object()}};
  std::map<std::string, std::vector<std::string>> archives_;
  std::map<std::string, std::string> partialArchives_;

  void acceptLoop();
  void serve(const std::shared_ptr<Connection>& connection);
  void serveRealtime(const std::shared_ptr<Connection>& connection, const ServerRequest& request);
  struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json; charset=UTF-8";
    std::vector<std::pair<std::string, std::string>> headers;
  };
  Reply route(const ServerRequest& request);
  Reply routeOrThrow(const ServerRequest& request);
  std::optional<Reply> routeAdmin(const ServerRequest& request, const std::vector<std::string>& p,
                                  const Json& body, bool keyed);
  Reply deploy(const ServerRequest& request, const std::string& functionId);
  Reply documents(const ServerRequest& request, const std::vector<std::string>& p,
                  const Json& body, const std::shared_ptr<backend::EmbeddedBackend>& view);
  std::optional<Reply> routeTransactions(const ServerRequest& request,
                                         const std::vector<std::string>& p, const Json& body);
  Reply inTransaction(const ServerRequest& request, const std::vector<std::string>& p,
                      const Json& body, const std::shared_ptr<backend::EmbeddedBackend>& view,
                      const std::string& transactionId);
  std::shared_ptr<Transaction> transaction(const std::string& id);
  Reply stageOrRead(Transaction& t, const ServerRequest& request,
                    const std::vector<std::string>& p, const Json& body,
                    const std::shared_ptr<backend::EmbeddedBackend>& view);
  std::optional<Reply> execute(const ServerRequest& request, const std::vector<std::string>& p,
                               const Json& body,
                               const std::shared_ptr<backend::EmbeddedBackend>& view, bool keyed);
  std::shared_ptr<backend::EmbeddedBackend> viewFor(const std::string& session);
  std::string sessionOf(const ServerRequest& request) const;
  Reply login(const ServerRequest& request, const Json& body);
  Reply upload(const ServerRequest& request, const std::shared_ptr<backend::EmbeddedBackend>& view,
               const std::string& bucket);
};

}  // namespace korvanto::test
