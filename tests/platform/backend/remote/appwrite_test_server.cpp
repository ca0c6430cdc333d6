/*
 * Runs a small HTTP and WebSocket server on a loopback port and answers Appwrite's routes from an
 * embedded backend over a folder. An accept thread starts one thread per connection, which parses
 * requests in turn and passes them to route, unless an installed fault answers instead.
 * routeOrThrow tries transactions, then administration, then the other routes, on a view chosen by
 * API key or session token. login stores the views in sessions_, where viewFor finds them for HTTP
 * and realtime alike. mutex_ guards the state shared between threads, and a connection's
 * writeMutex keeps its frames whole.
 */
#include "platform/backend/remote/appwrite_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>

#include <chrono>
#include <stdexcept>

namespace korvanto::test {

namespace {

// Named in the error bodies; the health route answers with version_ instead.
constexpr const char* kVersion = "1.6.0";
// The part size that upload assumes when it works out how many chunks a file has.
constexpr std::size_t kChunk = 5 * 1024 * 1024;

// Changes ASCII letters only, independent of the locale, which is enough for header names.
std::string tsLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The carriage return is cut at the end because serve splits the head at line feeds alone. A text
// of blanks gives an empty string.
std::string tsTrim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  const auto e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Decodes %XX sequences and leaves a plus sign as it is, so a space has to arrive as %20.
std::string tsDecode(const std::string& s) {
  return QByteArray::fromPercentEncoding(QByteArray::fromStdString(s)).toStdString();
}

// Keeps empty pieces: a//b gives three, and an empty text gives one empty piece, so the result has
// at least one element and serve may read lines[0] unchecked.
std::vector<std::string> tsSplit(const std::string& s, char sep) {
  std::vector<std::string> out{""};
  for (char c : s)
    if (c == sep)
      out.emplace_back();
    else
      out.back() += c;
  return out;
}

// One send may take just a part of the data, hence the loop. MSG_NOSIGNAL turns a vanished peer
// into an error return; without it SIGPIPE could end the test process.
bool tsSendAll(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const auto n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

const char* tsReason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 404:
      return "Not Found";
    case 409:
      return "Conflict";
    case 429:
      return "Too Many Requests";
    default:
      return "Error";
  }
}

std::string tsError(int code, const std::string& type, const std::string& message) {
  return Json{{"message", message}, {"code", code}, {"type", type}, {"version", kVersion}}.dump();
}

// A WebSocket frame from the server: never masked.
std::string tsFrame(int opcode, const std::string& payload) {
  std::string out;
  // 0x80 marks the frame as the last of its message, so a payload goes out in one frame whatever
  // its size.
  out += static_cast<char>(0x80 | opcode);
  const auto n = payload.size();
  // Lengths below 126 fit into the second byte; 126 and 127 there announce two or eight length
  // bytes, highest first. A payload of 300 bytes is written as 126, 1, 44, since 1 * 256 + 44 =
  // 300.
  if (n < 126) {
    out += static_cast<char>(n);
  } else if (n < 65536) {
    out += static_cast<char>(126);
    out += static_cast<char>((n >> 8) & 0xFF);
    out += static_cast<char>(n & 0xFF);
  } else {
    out += static_cast<char>(127);
    for (int i = 7; i >= 0; --i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
  }
  return out + payload;
}

}  // namespace

// Compares names without regard to case and returns the first match. A missing header gives an
// empty string, the same as one sent empty.
std::string ServerRequest::header(const std::string& name) const {
  for (const auto& [n, v] : headers)
    if (tsLower(n) == tsLower(name)) return v;
  return {};
}

// One accepted socket with its thread. The connection thread, the realtime callbacks and the
// server's own methods share it, so it is held by shared_ptr and stays in connections_ until the
// server is destroyed.
struct AppwriteTestServer::Connection {
  // Closed in the server's destructor alone. Until then the connection is merely shut down, so the
  // number cannot be reused for another socket while dropRealtime may still act on it.
  int fd = -1;
  std::thread thread;
  std::atomic<bool> realtime{false};
  std::atomic<bool> done{false};
  // Events come from backend callbacks while the connection thread writes its own answers; the
  // lock keeps one frame from landing inside another.
  std::mutex writeMutex;
  std::string buffer;  // bytes read but not used yet

  bool send(const std::string& data) {
    std::lock_guard lock(writeMutex);
    return tsSendAll(fd, data);
  }
  // More bytes into buffer; false when the peer is gone or the server stops.
  bool fill(const std::atomic<bool>& stop) {
    char chunk[65536];
    while (!stop) {
      pollfd p{fd, POLLIN, 0};
      // Waits at most 50 ms at a time, so a quiet connection still notices that the server stops.
      const int r = ::poll(&p, 1, 50);
      if (r < 0) return false;
      if (r == 0) continue;
      const auto n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buffer.append(chunk, static_cast<std::size_t>(n));
      return true;
    }
    return false;
  }
};

// A file whose chunks arrive in separate requests. bytes has the full size from the start and
// chunks are written at their offsets; permissions without a value means the client sent none.
struct AppwriteTestServer::Upload {
  std::string bucket, name, bytes;
  std::optional<std::vector<std::string>> permissions;
  std::size_t chunksTotal = 0, chunksUploaded = 0;
};

// Opens the backend and binds the socket before the accept thread starts, because that thread uses
// both. A socket that cannot be opened or bound ends the construction with a runtime_error.
AppwriteTestServer::AppwriteTestServer(std::string folder) : folder_(std::move(folder)) {
  guest_ = backend::EmbeddedBackend::open(folder_, {false});
  // A server checks every document against the collection's attributes.
  guest_->elevated()->setStrictSchema(true);
  listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listenFd_ < 0) throw std::runtime_error("socket");
  int yes = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // Reachable from this machine alone. The port stays 0, which lets the system pick a free one, so
  // several servers can run side by side; getsockname below reads the number.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 64) != 0)
    throw std::runtime_error("bind");
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

// The order matters: the accept thread is joined first so that no connection is added, then the
// sockets are shut down to wake waiting threads, then these are joined, and the descriptors are
// closed last.
AppwriteTestServer::~AppwriteTestServer() {
  stop_ = true;
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::shared_ptr<Connection>> all;
  {
    // Held for the copy only. A connection thread may need mutex_ to finish its request, so
    // joining under the lock could wait forever.
    std::lock_guard lock(mutex_);
    all = connections_;
  }
  for (auto& c : all) ::shutdown(c->fd, SHUT_RDWR);
  for (auto& c : all)
    if (c->thread.joinable()) c->thread.join();
  for (auto& c : all) ::close(c->fd);
  ::close(listenFd_);
}

std::string AppwriteTestServer::endpoint() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/v1";
}

// Returns a copy, so a test can go through it while further requests are recorded.
std::vector<ServerExchange> AppwriteTestServer::exchanges() const {
  std::lock_guard lock(mutex_);
  return exchanges_;
}

void AppwriteTestServer::clearExchanges() {
  std::lock_guard lock(mutex_);
  exchanges_.clear();
}

void AppwriteTestServer::setFault(
    std::function<std::optional<RawAnswer>(const ServerRequest&)> fault) {
  // serve copies the function for each request, so a new fault takes effect from the next request
  // that reaches it, and an empty function ends the faults.
  std::lock_guard lock(mutex_);
  fault_ = std::move(fault);
}

void AppwriteTestServer::dropRealtime() {
  std::lock_guard lock(mutex_);
  // Shuts the sockets down without touching the threads: the connection's own thread sees the end
  // of the stream, closes its subscription and marks itself done.
  for (auto& c : connections_)
    if (c->realtime && !c->done) ::shutdown(c->fd, SHUT_RDWR);
}

int AppwriteTestServer::realtimeConnections() const {
  std::lock_guard lock(mutex_);
  int n = 0;
  // A connection counts from its accepted handshake until its thread has finished, so after
  // dropRealtime the number may fall with a short delay.
  for (const auto& c : connections_)
    if (c->realtime && !c->done) ++n;
  return n;
}

void AppwriteTestServer::acceptLoop() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    // The timeout lets the loop look at stop_ again; a blocking accept would keep the destructor
    // waiting.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept(listenFd_, nullptr, nullptr);
    if (fd < 0) continue;
    auto c = std::make_shared<Connection>();
    c->fd = fd;
    std::lock_guard lock(mutex_);
    connections_.push_back(c);
    // The thread holds its own shared_ptr to the connection. When serve returns, done is set and
    // the peer is told by the shutdown, while the descriptor stays open for the destructor.
    c->thread = std::thread([this, c] {
      serve(c);
      c->done = true;
      ::shutdown(c->fd, SHUT_RDWR);
    });
  }
}

// ---- HTTP ----

void AppwriteTestServer::serve(const std::shared_ptr<Connection>& c) {
  // Each turn handles one request, so a client may keep the connection and send the next one over
  // it. Returning ends the connection.
  while (!stop_) {
    std::size_t headerEnd;
    while ((headerEnd = c->buffer.find("\r\n\r\n")) == std::string::npos)
      if (!c->fill(stop_)) return;
    ServerRequest r;
    const std::string head = c->buffer.substr(0, headerEnd);
    auto lines = tsSplit(head, '\n');
    const auto first = tsSplit(tsTrim(lines[0]), ' ');
    // A request line needs method, target and protocol; with fewer pieces the connection ends
    // without an answer.
    if (first.size() < 3) return;
    r.method = first[0];
    const std::string target = first[1];
    const auto q = target.find('?');
    r.path = target.substr(0, q);
    if (q != std::string::npos)
      for (const auto& pair : tsSplit(target.substr(q + 1), '&')) {
        if (pair.empty()) continue;
        const auto eq = pair.find('=');
        r.query.emplace_back(tsDecode(pair.substr(0, eq)),
                             eq == std::string::npos ? "" : tsDecode(pair.substr(eq + 1)));
      }
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const auto colon = lines[i].find(':');
      if (colon != std::string::npos)
        r.headers.emplace_back(tsTrim(lines[i].substr(0, colon)),
                               tsTrim(lines[i].substr(colon + 1)));
    }
    const std::string length = r.header("Content-Length");
    // The body's length comes from Content-Length alone; without that header the body is empty.
    const std::size_t need = length.empty() ? 0 : std::stoul(length);
    while (c->buffer.size() < headerEnd + 4 + need)
      if (!c->fill(stop_)) return;
    r.body = c->buffer.substr(headerEnd + 4, need);
    // Removes exactly this request. Bytes behind it stay in the buffer for the next turn, or as
    // the first frames of a WebSocket.
    c->buffer.erase(0, headerEnd + 4 + need);

    // Comes before the faults, so these apply to plain HTTP requests and not to realtime
    // connections.
    if (tsLower(r.header("Upgrade")) == "websocket") {
      serveRealtime(c, r);
      return;
    }
    std::function<std::optional<RawAnswer>(const ServerRequest&)> fault;
    {
      std::lock_guard lock(mutex_);
      // Copied under the lock and called without it, so a fault may itself use methods that lock
      // mutex_, such as dropRealtime.
      fault = fault_;
    }
    if (fault) {
      if (auto raw = fault(r)) {
        // With carryOut the request takes effect although its real answer is thrown away, like a
        // connection that breaks after the server has done the work.
        if (raw->carryOut) route(r);
        if (raw->silent) {
          // Keeps the connection open without an answer until the client gives up or the server
          // stops. Requests answered by a fault do not appear in exchanges_.
          while (c->fill(stop_)) {
          }
          return;
        }
        c->send(raw->bytes);
        return;  // the connection ends with the broken answer
      }
    }
    Reply reply = route(r);
    std::string out =
        "HTTP/1.1 " + std::to_string(reply.status) + " " + tsReason(reply.status) + "\r\n";
    if (reply.status != 204) out += "Content-Type: " + reply.contentType + "\r\n";
    out += "X-Content-Type-Options: nosniff\r\n";
    for (const auto& [n, v] : reply.headers) out += n + ": " + v + "\r\n";
    out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n";
    out += reply.body;
    {
      // Recorded before the answer is sent, so a test that has received it finds the exchange in
      // the list. Bodies are cut to 65536 bytes to keep large uploads from piling up in memory.
      std::lock_guard lock(mutex_);
      ServerExchange e{r, reply.status, reply.headers, reply.body.substr(0, 65536)};
      e.request.body = e.request.body.substr(0, 65536);
      exchanges_.push_back(std::move(e));
    }
    if (!c->send(out)) return;
  }
}

// Finds the session token, which is the key into sessions_. The header wins over the cookie. The
// searched name ends in =, so the cookie with _legacy in its name does not match, and the value is
// decoded because login encodes it.
std::string AppwriteTestServer::sessionOf(const ServerRequest& request) const {
  std::string s = request.header("X-Appwrite-Session");
  if (!s.empty()) return s;
  const std::string name = std::string("a_session_") + kProject + "=";
  for (const auto& cookie : tsSplit(request.header("Cookie"), ';')) {
    const std::string c = tsTrim(cookie);
    if (c.rfind(name, 0) == 0) return tsDecode(c.substr(name.size()));
  }
  return {};
}

std::shared_ptr<backend::EmbeddedBackend> AppwriteTestServer::viewFor(const std::string& session) {
  // The caller gets its own shared_ptr, so a view stays usable for a running request even if
  // another request removes the session meanwhile. login and serveRealtime compare the result with
  // guest_ to learn whether a session exists.
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(session);
  // An unknown session is a guest, as on the server.
  return it == sessions_.end() ? guest_ : it->second;
}

// Keeps exceptions away from the connection thread. A backend error keeps its code if it lies
// within 400 to 599 and becomes 500 otherwise; other standard exceptions give a general 500.
AppwriteTestServer::Reply AppwriteTestServer::route(const ServerRequest& request) {
  try {
    return routeOrThrow(request);
  } catch (const backend::BackendException& e) {
    const int code = e.code() >= 400 && e.code() < 600 ? e.code() : 500;
    return Reply{code, tsError(code, e.type(), e.message())};
  } catch (const std::exception&) {
    return Reply{500, tsError(500, "general_unknown", "Server Error")};
  }
}

namespace {
[[noreturn]] void tsNoRoute() {
  throw backend::BackendException(
      404, "general_route_not_found",
      "The requested route was not found. Please refer to the API docs and try again.");
}
[[noreturn]] void tsInvalid(const std::string& message) {
  throw backend::BackendException(400, "general_argument_invalid", message);
}
// Tells no permissions from an empty list: a missing key or null gives nullopt, while [] gives a
// list without entries.
std::optional<std::vector<std::string>> tsPermissions(const Json& body) {
  if (!body.contains("permissions") || body["permissions"].is_null()) return std::nullopt;
  if (!body["permissions"].is_array())
    tsInvalid("Invalid `permissions` param: Value must be a valid array");
  std::vector<std::string> out;
  for (const auto& p : body["permissions"]) {
    if (!p.is_string()) tsInvalid("Invalid `permissions` param: Value must be a valid array");
    out.push_back(p.get<std::string>());
  }
  return out;
}
// Collects the values of queries[0], queries[1] and so on in the order they were sent; the numbers
// themselves are not looked at.
std::vector<std::string> tsQueries(const ServerRequest& r) {
  std::vector<std::string> out;
  for (const auto& [k, v] : r.query)
    if (k.rfind("queries[", 0) == 0) out.push_back(v);
  return out;
}
}  // namespace

AppwriteTestServer::Reply AppwriteTestServer::routeOrThrow(const ServerRequest& r) {
  // The checks run in a fixed order: project, path, body, API key, then the routes. A request with
  // several mistakes is answered for the first one.
  if (r.header("X-Appwrite-Project") != kProject)
    throw backend::BackendException(
        404, "project_not_found",
        "Project with the requested ID could not be found. Please check the value of the "
        "X-Appwrite-Project header to ensure the correct project ID is being used.");
  if (r.path.rfind("/v1/", 0) != 0) tsNoRoute();
  std::vector<std::string> p;
  // Decoded after the split, so an id sent as a%2Fb stays one segment.
  for (const auto& s : tsSplit(r.path.substr(4), '/')) p.push_back(tsDecode(s));
  Json body = Json::object();
  // Bodies of other types leave body an empty object; the multipart routes read r.body themselves.
  // Bad JSON does not throw in the parser but yields a value that is not an object, hence the one
  // check.
  if (!r.body.empty() && r.header("Content-Type").rfind("application/json", 0) == 0) {
    body = Json::parse(r.body, nullptr, false);
    if (!body.is_object()) tsInvalid("Invalid JSON body");
  }
  const std::string key = r.header("X-Appwrite-Key");
  if (!key.empty() && key != kApiKey)
    throw backend::BackendException(401, "user_unauthorized",
                                    "The current user is not authorized to perform the requested "
                                    "action. Invalid API key.");
  if (p.size() == 2 && p[0] == "health" && p[1] == "version" && r.method == "GET") {
    std::lock_guard lock(mutex_);
    return Reply{200, Json{{"version", version_}}.dump()};
  }
  // These two come first and return nullopt for what is not theirs. Thus routeAdmin sees the keyed
  // requests before the shared paths below, such as teams, are tried.
  if (auto reply = routeTransactions(r, p, body)) return *reply;
  if (auto reply = routeAdmin(r, p, body, !key.empty())) return *reply;
  const std::string session = sessionOf(r);
  // With the key the elevated view is used and the session has no say in the rights.
  auto view = key.empty() ? viewFor(session) : guest_->elevated();
  const auto& m = r.method;
  const auto n = p.size();
  auto ok = [](const Json& j, int status = 200) { return Reply{status, j.dump()}; };

  if (n == 3 && p[0] == "account" && p[1] == "sessions" && p[2] == "email" && m == "POST")
    return login(r, body);
  if (n == 1 && p[0] == "account" && m == "GET") return ok(view->getAccount());
  if (n == 3 && p[0] == "account" && p[1] == "sessions" && m == "DELETE") {
    view->deleteSession(p[2]);
    // An empty secret means the view has lost its own session, so the token is forgotten and later
    // requests with it are guests. If another session of the user was deleted, the token stays.
    if (view->sessionSecret().empty()) {
      std::lock_guard lock(mutex_);
      sessions_.erase(session);
    }
    return Reply{204, ""};
  }
  if (n == 2 && p[0] == "account" && p[1] == "password" && m == "PATCH") {
    const Json account = view->getAccount();
    if (!body.contains("password") || !body["password"].is_string() ||
        !body.contains("oldPassword") || !body["oldPassword"].is_string())
      tsInvalid("Param \"password\" is not optional.");
    // The old password must be right: proven by a session that is dropped again.
    auto probe = backend::EmbeddedBackend::open(folder_, {false});
    // A wrong old password throws here, before the new one is set.
    probe->createEmailPasswordSession(account.at("email").get<std::string>(),
                                      body["oldPassword"].get<std::string>());
    probe->deleteSession("current");
    guest_->elevated()->updatePassword(account.at("$id").get<std::string>(),
                                       body["password"].get<std::string>());
    return ok(account);  // the embedded backend ends every session of the user with it
  }
  if (n == 1 && p[0] == "teams" && m == "GET") return ok(view->listTeams(tsQueries(r)));
  if (n == 3 && p[0] == "teams" && p[2] == "memberships" && m == "GET")
    return ok(view->listMemberships(p[1], tsQueries(r)));
  if (n >= 5 && p[0] == "databases" && p[2] == "collections" && p[4] == "documents") {
    // Reads name a transaction in the query, writes in the body.
    std::string txn;
    if (body.contains("transactionId") && body["transactionId"].is_string())
      txn = body["transactionId"].get<std::string>();
    if (m == "GET")
      for (const auto& [k, v] : r.query)
        if (k == "transactionId") txn = v;
    // A request that names a transaction goes to inTransaction; the others work on the folder
    // directly through documents.
    if (!txn.empty()) return inTransaction(r, p, body, view, txn);
    return documents(r, p, body, view);
  }
  if (n >= 4 && p[0] == "storage" && p[1] == "buckets" && p[3] == "files") {
    if (n == 4 && m == "POST") return upload(r, view, p[2]);
    // Both words give the same answer, with the file's id as the attachment's name.
    if (n == 6 && m == "GET" && (p[5] == "download" || p[5] == "view")) {
      Reply reply{200, view->getFileDownload(p[2], p[4]), "application/octet-stream"};
      reply.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + p[4] + "\"");
      return reply;
    }
    if (n == 5 && m == "DELETE") {
      view->deleteFile(p[2], p[4]);
      return Reply{204, ""};
    }
  }
  if (n >= 3 && p[0] == "functions" && p[2] == "executions") {
    // execute is asked first; when it returns nullopt, the backend carries out the execution or
    // looks it up.
    if (auto reply = execute(r, p, body, view, !key.empty())) return *reply;
    if (n == 3 && m == "POST") {
      const Json text = body.value("body", Json(""));
      if (!text.is_string()) tsInvalid("Invalid `body` param: Value must be a valid string");
      // An asynchronous execution is answered with 202 for accepted, a synchronous one with 201.
      const bool async = body.value("async", false);
      return ok(view->createExecution(p[1], text.get<std::string>(), async), async ? 202 : 201);
    }
    if (n == 4 && m == "GET") return ok(view->getExecution(p[1], p[3]));
  }
  tsNoRoute();
}

// The document routes over a view of the folder.
AppwriteTestServer::Reply AppwriteTestServer::documents(
    const ServerRequest& r, const std::vector<std::string>& p, const Json& body,
    const std::shared_ptr<backend::EmbeddedBackend>& view) {
  const auto& m = r.method;
  const auto n = p.size();
  auto ok = [](const Json& j, int status = 200) { return Reply{status, j.dump()}; };
  // The segments are databases, id, collections, id, documents, then the document id in p[5], an
  // attribute in p[6] and the operation in p[7].
  const auto &db = p[1], &coll = p[3];
  if (n == 5 && m == "GET") {
    auto list = view->listDocuments(db, coll, tsQueries(r));
    Json docs = Json::array();
    for (auto& d : list.documents) docs.push_back(std::move(d));
    // total is the backend's own count, not the length of the documents list beside it.
    return ok(Json{{"total", list.total}, {"documents", docs}});
  }
  if (n == 5 && m == "POST") {
    if (!body.contains("documentId") || !body["documentId"].is_string())
      tsInvalid("Param \"documentId\" is not optional.");
    Json data = body.value("data", Json::object());
    // data may come as an object or as JSON text, so "{\"a\":1}" and {"a":1} mean the same. Text
    // that does not parse fails the object check below.
    if (data.is_string()) data = Json::parse(data.get<std::string>(), nullptr, false);
    if (!data.is_object()) tsInvalid("Invalid `data` param: Value must be a valid JSON");
    return ok(view->createDocument(db, coll, body["documentId"].get<std::string>(), data,
                                   tsPermissions(body)),
              201);
  }
  if (n == 6 && m == "GET") return ok(view->getDocument(db, coll, p[5], tsQueries(r)));
  if (n == 6 && m == "PATCH") {
    Json data = body.value("data", Json::object());
    if (data.is_string()) data = Json::parse(data.get<std::string>(), nullptr, false);
    if (!data.is_object()) tsInvalid("Invalid `data` param: Value must be a valid JSON");
    return ok(view->updateDocument(db, coll, p[5], data, tsPermissions(body)));
  }
  if (n == 6 && m == "DELETE") {
    view->deleteDocument(db, coll, p[5]);
    return Reply{204, ""};
  }
  if (n == 8 && m == "PATCH" && (p[7] == "increment" || p[7] == "decrement")) {
    const Json value = body.value("value", Json(1));
    if (!value.is_number()) tsInvalid("Invalid `value` param: Value must be a valid number");
    // An increment looks at max and a decrement at min; the other name is ignored. A missing or
    // null bound means no limit, and a missing value counts as 1.
    const char* boundName = p[7] == "increment" ? "max" : "min";
    std::optional<double> bound;
    if (body.contains(boundName) && !body[boundName].is_null()) {
      if (!body[boundName].is_number())
        tsInvalid(std::string("Invalid `") + boundName + "` param: Value must be a valid number");
      bound = body[boundName].get<double>();
    }
    return ok(
        p[7] == "increment"
            ? view->incrementDocumentAttribute(db, coll, p[5], p[6], value.get<double>(), bound)
            : view->decrementDocumentAttribute(db, coll, p[5], p[6], value.get<double>(), bound));
  }
  tsNoRoute();
}

// A new session: its secret goes to the client only as the session cookie (and the
// fallback header), as the server hands it out.
AppwriteTestServer::Reply AppwriteTestServer::login(const ServerRequest& r, const Json& body) {
  if (!body.contains("email") || !body["email"].is_string() || !body.contains("password") ||
      !body["password"].is_string())
    tsInvalid("Param \"email\" is not optional.");
  const std::string current = sessionOf(r);
  // viewFor answers an unknown or empty token with guest_, so another view means that this client
  // already has a running session.
  if (viewFor(current) != guest_)
    throw backend::BackendException(
        401, "user_session_already_exists",
        "Creation of a session is prohibited when a session is active.");
  // Each login gets a view of its own over the same folder, so sessions do not share their state.
  auto view = backend::EmbeddedBackend::open(folder_, {false});
  Json session = view->createEmailPasswordSession(body["email"].get<std::string>(),
                                                  body["password"].get<std::string>());
  // The token packs user id and secret as Base64 of a JSON text. The same text is the key in
  // sessions_, so the client has to return it unchanged.
  const std::string token =
      QByteArray::fromStdString(
          Json{{"id", session.value("userId", "")}, {"secret", view->sessionSecret()}}.dump())
          .toBase64()
          .toStdString();
  {
    std::lock_guard lock(mutex_);
    sessions_[token] = view;
  }
  const std::string cookie = std::string("a_session_") + kProject;
  // Base64 may contain +, / and =, which are percent-encoded for the cookie; sessionOf undoes
  // this. The fallback header carries the token as it is.
  const std::string encoded = QByteArray::fromStdString(token).toPercentEncoding().toStdString();
  Reply reply{201, session.dump()};
  reply.headers.emplace_back(
      "Set-Cookie", cookie + "_legacy=" + encoded + "; path=/; domain=.127.0.0.1; httponly");
  reply.headers.emplace_back("Set-Cookie", cookie + "=" + encoded +
                                               "; path=/; domain=.127.0.0.1; httponly; "
                                               "samesite=None");
  reply.headers.emplace_back("X-Fallback-Cookies", Json{{cookie, token}}.dump());
  return reply;
}

// A file in one part, or in parts of 5 MB that each name their place in the whole.
AppwriteTestServer::Reply AppwriteTestServer::upload(
    const ServerRequest& r, const std::shared_ptr<backend::EmbeddedBackend>& view,
    const std::string& bucket) {
  const std::string type = r.header("Content-Type");
  const auto b = type.find("boundary=");
  if (type.rfind("multipart/form-data", 0) != 0 || b == std::string::npos)
    tsInvalid("Invalid `file` param: File is not valid");
  // The 9 skips "boundary=". The rest of the header is taken as the boundary, so it has to be the
  // last parameter, and surrounding quotes are removed.
  std::string boundary = type.substr(b + 9);
  if (!boundary.empty() && boundary.front() == '"')
    boundary = boundary.substr(1, boundary.size() - 2);
  const std::string delimiter = "--" + boundary;
  std::string fileId, fileName, fileBytes;
  bool haveFile = false;
  std::optional<std::vector<std::string>> permissions;
  std::size_t pos = r.body.find(delimiter);
  while (pos != std::string::npos) {
    pos += delimiter.size();
    if (r.body.compare(pos, 2, "--") == 0) break;
    pos += 2;  // CRLF
    const auto headEnd = r.body.find("\r\n\r\n", pos);
    if (headEnd == std::string::npos) break;
    const std::string head = r.body.substr(pos, headEnd - pos);
    const auto next = r.body.find("\r\n" + delimiter, headEnd + 4);
    if (next == std::string::npos) break;
    const std::string data = r.body.substr(headEnd + 4, next - headEnd - 4);
    // Reads a quoted value from the part's head, such as photo.png from filename="photo.png";
    // nullopt tells that it is not there.
    auto attribute = [&head](const std::string& key) -> std::optional<std::string> {
      const auto k = head.find(key + "=\"");
      if (k == std::string::npos) return std::nullopt;
      const auto start = k + key.size() + 2;
      return head.substr(start, head.find('"', start) - start);
    };
    // The form with a leading space is tried first, because name=" also occurs inside filename="
    // and could yield the file's name.
    const std::string name = attribute(" name").value_or(attribute("name").value_or(""));
    if (name == "fileId") {
      fileId = data;
    } else if (name == "file") {
      haveFile = true;
      fileName = attribute("filename").value_or("");
      fileBytes = data;
    } else if (name == "permissions[]") {
      // Created at the first entry, so permissions has no value when the client sent none. The
      // field is repeated, and each occurrence adds one.
      if (!permissions) permissions.emplace();
      permissions->push_back(data);
    }
    pos = next + 2;
  }
  if (!haveFile) tsInvalid("Invalid `file` param: File is not valid");
  const std::string range = r.header("Content-Range");
  if (range.empty()) {
    Json file = view->createFile(bucket, fileId, fileName, fileBytes, permissions);
    return Reply{201, file.dump()};
  }
  // "bytes start-end/size"
  unsigned long long start = 0, end = 0, size = 0;
  // The end is inclusive and must lie below the size: the first 5 MB of 12 MB are bytes
  // 0-5242879/12582912 and need exactly 5242880 bytes of data.
  if (std::sscanf(range.c_str(), "bytes %llu-%llu/%llu", &start, &end, &size) != 3 || end < start ||
      end >= size || end - start + 1 != fileBytes.size())
    tsInvalid("Invalid content-range header");
  std::shared_ptr<Upload> up;
  std::string id = r.header("X-Appwrite-ID");
  {
    std::lock_guard lock(mutex_);
    // The first chunk carries no upload id and opens the upload; its answer names the id that the
    // later chunks send in X-Appwrite-ID.
    if (start == 0 && id.empty()) {
      id = fileId == "unique()" ? backend::uniqueId() : fileId;
      up = std::make_shared<Upload>();
      up->bucket = bucket;
      up->name = fileName;
      up->permissions = permissions;
      up->bytes.assign(size, '\0');
      // Rounds up: 12 MB give 3 chunks, exactly 10 MB give 2.
      up->chunksTotal = (size + kChunk - 1) / kChunk;
      uploads_[id] = up;
    } else {
      auto it = uploads_.find(id);
      // Bucket and total size must be those of the first chunk. The equal size also keeps the
      // write below within bytes, as end < size was checked above.
      if (it == uploads_.end() || it->second->bucket != bucket || it->second->bytes.size() != size)
        throw backend::BackendException(404, "storage_file_not_found",
                                        "The requested file could not be found.");
      up = it->second;
    }
    up->bytes.replace(start, fileBytes.size(), fileBytes);
    ++up->chunksUploaded;
    // The file is complete when the number of received chunks reaches chunksTotal; until then the
    // answer reports the progress and nothing is stored in the backend.
    if (up->chunksUploaded < up->chunksTotal)
      return Reply{201, Json{{"$id", id},
                             {"bucketId", bucket},
                             {"name", up->name},
                             {"sizeOriginal", size},
                             {"chunksTotal", up->chunksTotal},
                             {"chunksUploaded", up->chunksUploaded}}
                            .dump()};
    // up still holds the data after the entry is gone, so the file can be created outside the
    // lock.
    uploads_.erase(id);
  }
  Json file = view->createFile(bucket, id, up->name, up->bytes, up->permissions);
  file["chunksTotal"] = up->chunksTotal;
  file["chunksUploaded"] = up->chunksUploaded;
  return Reply{201, file.dump()};
}

// ---- realtime ----

void AppwriteTestServer::serveRealtime(const std::shared_ptr<Connection>& c,
                                       const ServerRequest& r) {
  const std::string key = r.header("Sec-WebSocket-Key");
  if (r.path != "/v1/realtime" || key.empty()) {
    c->send("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
    return;
  }
  // The WebSocket handshake: the client's key joined with the fixed text of the protocol, hashed
  // with SHA-1 and sent back in Base64. A client refuses the connection if it does not match.
  const std::string accept =
      QCryptographicHash::hash(
          QByteArray::fromStdString(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"),
          QCryptographicHash::Sha1)
          .toBase64()
          .toStdString();
  // Set before the answer goes out, so a client that sees the connection open is already counted
  // by realtimeConnections.
  c->realtime = true;
  if (!c->send("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: "
               "Upgrade\r\nSec-WebSocket-Accept: " +
               accept + "\r\n\r\n"))
    return;
  // Captures the connection by value, so a subscription callback keeps it alive, and send takes
  // the write lock for each frame.
  auto sendJson = [c](const Json& j) { return c->send(tsFrame(1, j.dump())); };
  std::string project;
  std::vector<std::string> channels;
  for (const auto& [k, v] : r.query) {
    if (k == "project") project = v;
    if (k.rfind("channels[", 0) == 0) channels.push_back(v);
  }
  // The handshake is already done, so the refusal travels as an error message followed by a close
  // frame instead of an HTTP status.
  if (project != kProject || channels.empty()) {
    sendJson({{"type", "error"},
              {"data",
               {{"code", 1008},
                {"message",
                 project != kProject ? "Missing or unknown project ID" : "Missing channels"}}}});
    c->send(tsFrame(8, ""));
    return;
  }
  std::mutex subMutex;
  std::shared_ptr<backend::Subscription> sub;
  // Puts the connection on the given view with the same channels. The old subscription is closed
  // before the new one opens, so an event is not delivered by both; subMutex is held just to read
  // or store the pointer.
  auto listen = [&](const std::shared_ptr<backend::EmbeddedBackend>& view) {
    std::shared_ptr<backend::Subscription> old;
    {
      std::lock_guard lock(subMutex);
      old = sub;
    }
    if (old) old->close();
    auto fresh = view->subscribe(channels, [sendJson](const backend::RealtimeMessage& m) {
      sendJson({{"type", "event"},
                {"data",
                 {{"events", m.events},
                  {"channels", m.channels},
                  {"timestamp", m.timestamp},
                  {"payload", m.payload}}}});
    });
    std::lock_guard lock(subMutex);
    sub = fresh;
  };
  auto userOf = [](const std::shared_ptr<backend::EmbeddedBackend>& view) -> Json {
    // A view whose getAccount throws is reported with the user null, so a connection without an
    // account can still listen.
    try {
      return view->getAccount();
    } catch (const std::exception&) {
      return nullptr;
    }
  };
  auto view = viewFor(sessionOf(r));
  // Subscribed before "connected" is sent, so a change made after the client has read that message
  // finds the subscription in place.
  listen(view);
  sendJson({{"type", "connected"}, {"data", {{"channels", channels}, {"user", userOf(view)}}}});

  // Client frames: masked, not fragmented (the client sends small JSON texts).
  auto need = [&](std::size_t size) {
    // Waits until the buffer holds size bytes, counted from the start of the current frame; false
    // means that the peer is gone or the server stops.
    while (c->buffer.size() < size)
      if (!c->fill(stop_)) return false;
    return true;
  };
  while (!stop_ && need(2)) {
    // Unsigned, because a plain char may be negative and would spoil the length when bytes of 0x80
    // and above are combined.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(c->buffer[i]); };
    const int opcode = byte(0) & 0x0F;
    const bool masked = (byte(1) & 0x80) != 0;
    std::size_t len = byte(1) & 0x7F, at = 2;
    if (len == 126 || len == 127) {
      // 126 announces two length bytes, 127 eight, highest first. The bytes 1 and 44 give 1 * 256
      // + 44 = 300, and the payload's start moves on by the same count.
      const std::size_t extra = len == 126 ? 2 : 8;
      if (!need(2 + extra)) break;
      len = 0;
      for (std::size_t i = 0; i < extra; ++i) len = (len << 8) | byte(2 + i);
      at += extra;
    }
    const std::size_t total = at + (masked ? 4 : 0) + len;
    if (!need(total)) break;
    std::string payload = c->buffer.substr(at + (masked ? 4 : 0), len);
    // The four mask bytes stand right before the payload and repeat over it, so byte 5 is undone
    // with mask byte 1.
    if (masked)
      for (std::size_t i = 0; i < len; ++i) payload[i] ^= c->buffer[at + (i % 4)];
    // Done after the payload is copied and unmasked, since both read from the buffer. What follows
    // is the next frame.
    c->buffer.erase(0, total);
    if (opcode == 8) {
      c->send(tsFrame(8, ""));
      break;
    }
    // A ping frame is answered by a pong frame with the same payload. The JSON message of type
    // ping further down is a separate thing with its own JSON answer.
    if (opcode == 9) {
      c->send(tsFrame(10, payload));
      continue;
    }
    if (opcode != 1) continue;
    const Json message = Json::parse(payload, nullptr, false);
    // Text that is not an object, or has no type as a string, gives an empty type and ends in the
    // format error below; the connection stays open.
    const std::string type =
        message.is_object() && message.contains("type") && message["type"].is_string()
            ? message["type"].get<std::string>()
            : "";
    if (type == "ping") {
      sendJson({{"type", "pong"}});
    } else if (type == "authentication" && message.contains("data") &&
               message["data"].is_object() && message["data"].contains("session") &&
               message["data"]["session"].is_string()) {
      auto next = viewFor(message["data"]["session"].get<std::string>());
      // An unknown token gives guest_ and is refused, and the subscription the connection had
      // before goes on.
      if (next == guest_) {
        sendJson(
            {{"type", "error"}, {"data", {{"code", 1003}, {"message", "Session is not valid."}}}});
      } else {
        view = next;
        // The channels stay the same, but from here on events come through the view of the new
        // session.
        listen(view);
        sendJson({{"type", "response"},
                  {"data", {{"to", "authentication"}, {"success", true}, {"user", userOf(view)}}}});
      }
    } else {
      sendJson({{"type", "error"},
                {"data", {{"code", 1003}, {"message", "Message format is not valid."}}}});
    }
  }
  std::shared_ptr<backend::Subscription> last;
  {
    std::lock_guard lock(subMutex);
    last = sub;
  }
  // Closed before serve returns and the connection is marked done. The early returns above happen
  // before a subscription exists.
  if (last) last->close();
}

}  // namespace korvanto::test
