#include "platform/backend/remote/remote_backend.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

#include "core/config.h"
#include "core/logger.h"
#include "platform/backend/remote/remote_internal.h"
#include "platform/http/http_client.h"

// The REST calls of the remote client, one server route each, and the session it keeps.

namespace korvanto::backend {

using remote::Call;
using remote::Part;

namespace {

std::string rbSeg(const std::string& id) {
  return "/" + http::percentEncode(id);
}

// An empty id, "." or ".." would reach another route of the server (the list instead
// of one document): it is answered here as the server answers an unknown one.
void rbNeed(const std::string& id, const char* type, const char* message) {
  if (id.empty() || id == "." || id == "..") throw BackendException(404, type, message);
}

std::string rbDocuments(const std::string& db, const std::string& coll) {
  rbNeed(db, "database_not_found", "Database not found");
  rbNeed(coll, "collection_not_found", "Collection with the requested ID could not be found.");
  return "/databases" + rbSeg(db) + "/collections" + rbSeg(coll) + "/documents";
}

std::string rbDocument(const std::string& db, const std::string& coll, const std::string& id) {
  const std::string base = rbDocuments(db, coll);
  rbNeed(id, "document_not_found", "Document with the requested ID could not be found.");
  return base + rbSeg(id);
}

std::string rbFile(const std::string& bucket, const std::string& id) {
  rbNeed(bucket, "storage_bucket_not_found",
         "Storage bucket with the requested ID could not be found.");
  rbNeed(id, "storage_file_not_found", "The requested file could not be found.");
  return "/storage/buckets" + rbSeg(bucket) + "/files" + rbSeg(id);
}

void rbQueries(Call& call, const std::vector<std::string>& queries) {
  for (std::size_t i = 0; i < queries.size(); ++i)
    call.query.emplace_back("queries[" + std::to_string(i) + "]", queries[i]);
}

std::string rbPercentDecode(const std::string& text) {
  return QByteArray::fromPercentEncoding(QByteArray::fromStdString(text)).toStdString();
}

// What a session may look like; anything else is not sent on.
bool rbSessionShape(const std::string& value) {
  if (value.empty() || value.size() > 4096) return false;
  return std::all_of(value.begin(), value.end(), [](char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
           ch == '+' || ch == '/' || ch == '=' || ch == '-' || ch == '_' || ch == '.';
  });
}

// The session the server handed out: its cookie, the fallback header of clients that
// keep no cookies, or the secret in the answer itself.
std::string rbSessionOf(const remote::Answer& answer, const Json& session,
                        const std::string& projectId) {
  const std::string name = "a_session_" + projectId;
  for (const auto& cookie : answer.all("Set-Cookie")) {
    const auto eq = cookie.find('=');
    if (eq == std::string::npos || cookie.substr(0, eq) != name) continue;
    const auto end = cookie.find(';', eq);
    return rbPercentDecode(cookie.substr(eq + 1, end == std::string::npos ? end : end - eq - 1));
  }
  for (const auto& fallback : answer.all("X-Fallback-Cookies")) {
    const Json cookies = Json::parse(fallback, nullptr, false);
    if (cookies.is_object() && cookies.contains(name) && cookies[name].is_string())
      return cookies[name].get<std::string>();
  }
  if (session.contains("secret") && session["secret"].is_string())
    return session["secret"].get<std::string>();
  return {};
}

Json rbPermissions(const std::vector<std::string>& permissions) {
  Json out = Json::array();
  for (const auto& p : permissions) out.push_back(p);
  return out;
}

}  // namespace

// ---- opening ----

RemoteBackendClient::RemoteBackendClient(Options options) : options_(std::move(options)) {
  remote::Endpoint endpoint = remote::parseEndpoint(options_.endpoint);
  if (options_.projectId.empty() || !rbSessionShape(options_.projectId))
    throw BackendException(0, "general_argument_invalid",
                           "Die Projekt-ID (PROJECT_ID) des Servers ist ungültig.");
  session_ = std::make_shared<remote::SessionBox>();
  remote::Transport::Settings settings{endpoint,
                                       options_.projectId,
                                       options_.caFile,
                                       options_.connectTimeout,
                                       options_.readRetries,
                                       options_.retryPause};
  if (!options_.apiKey.empty() && !rbSessionShape(options_.apiKey))
    throw BackendException(0, "general_argument_invalid", "Der API-Schlüssel ist ungültig.");
  settings.apiKey = options_.apiKey;
  transport_ = std::make_unique<remote::Transport>(std::move(settings), session_);
  if (options_.apiKey.empty()) loadSession();
}

std::shared_ptr<RemoteBackendClient> RemoteBackendClient::open(Options options) {
  return std::shared_ptr<RemoteBackendClient>(new RemoteBackendClient(std::move(options)));
}

std::shared_ptr<RemoteBackendClient> RemoteBackendClient::fromSettings() {
  Options o;
  o.endpoint = config::backendEndpoint();
  o.projectId = config::projectId();
  o.sessionFile = config::dataDir() + "/remote-session";
  o.caFile = config::valueOr("BACKEND_CA_FILE", "");
  return open(std::move(o));
}

std::shared_ptr<RemoteBackendClient> RemoteBackendClient::guestFromSettings() {
  Options o;
  o.endpoint = config::backendEndpoint();
  o.projectId = config::projectId();
  o.caFile = config::valueOr("BACKEND_CA_FILE", "");
  return open(std::move(o));
}

RemoteBackendClient::~RemoteBackendClient() {
  std::shared_ptr<remote::RealtimeHub> hub;
  {
    std::lock_guard lock(hubMutex_);
    hub = std::move(hub_);
  }
  if (hub) hub->stop();
}

// ---- the session ----

// The file names the server the session belongs to: a session is never sent to
// another server or project after the settings changed.
void RemoteBackendClient::loadSession() {
  if (options_.sessionFile.empty()) return;
  QFile f(QString::fromStdString(options_.sessionFile));
  if (!f.open(QIODevice::ReadOnly)) return;
  const Json saved = Json::parse(f.readAll().toStdString(), nullptr, false);
  if (!saved.is_object() || saved.value("endpoint", "") != transport_->settings().endpoint.base ||
      saved.value("project", "") != options_.projectId)
    return;
  const std::string value = saved.value("session", "");
  if (!rbSessionShape(value)) return;
  std::lock_guard lock(session_->mutex);
  session_->value = value;
  session_->id = saved.value("id", "");
}

void RemoteBackendClient::setSession(const std::string& value, const std::string& id) {
  {
    std::lock_guard lock(session_->mutex);
    if (session_->value == value) return;
    session_->value = value;
    session_->id = id;
  }
  if (!options_.sessionFile.empty()) {
    const QString path = QString::fromStdString(options_.sessionFile);
    if (value.empty()) {
      QFile::remove(path);
    } else {
      QDir().mkpath(QFileInfo(path).absolutePath());
      QSaveFile f(path);
      // Owner only, before anything is written.
      if (f.open(QIODevice::WriteOnly) &&
          f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const std::string text = Json{
            {"endpoint", transport_->settings().endpoint.base},
            {"project", options_.projectId},
            {"session", value},
            {"id", id}}.dump();
        f.write(text.data(), static_cast<qint64>(text.size()));
        if (!f.commit()) logger().e("Die Sitzung konnte nicht gespeichert werden.");
      } else {
        f.cancelWriting();
        logger().e("Die Sitzung konnte nicht gespeichert werden.");
      }
    }
  }
  std::shared_ptr<remote::RealtimeHub> hub;
  {
    std::lock_guard lock(hubMutex_);
    hub = hub_;
  }
  if (hub) hub->sessionChanged();
}

// ---- databases ----
// Every document route takes a transaction: reads name it in the query, writes in the
// body, and the server stages the write instead of doing it.

DocumentList RemoteBackendClient::listDocuments(const std::string& databaseId,
                                                const std::string& collectionId,
                                                const std::vector<std::string>& queries) {
  return listDocumentsIn({}, databaseId, collectionId, queries);
}

Json RemoteBackendClient::getDocument(const std::string& databaseId,
                                      const std::string& collectionId,
                                      const std::string& documentId,
                                      const std::vector<std::string>& queries) {
  return getDocumentIn({}, databaseId, collectionId, documentId, queries);
}

Json RemoteBackendClient::createDocument(
    const std::string& databaseId, const std::string& collectionId, const std::string& documentId,
    const Json& data, const std::optional<std::vector<std::string>>& permissions) {
  return createDocumentIn({}, databaseId, collectionId, documentId, data, permissions);
}

Json RemoteBackendClient::updateDocument(
    const std::string& databaseId, const std::string& collectionId, const std::string& documentId,
    const Json& data, const std::optional<std::vector<std::string>>& permissions) {
  return updateDocumentIn({}, databaseId, collectionId, documentId, data, permissions);
}

Json RemoteBackendClient::updateDocumentIfUnchanged(const std::string& databaseId,
                                                    const std::string& collectionId,
                                                    const std::string& documentId,
                                                    const Json& expected, const Json& data) {
  const Json stored = getDocument(databaseId, collectionId, documentId, {});
  if (!holdsExpected(stored, expected)) throwUpdateConflict();
  // The server refuses the write (409 document_update_conflict) when the document was
  // changed after the version just compared.
  Call call;
  call.method = "PATCH";
  call.path = rbDocument(databaseId, collectionId, documentId);
  call.json = Json{{"data", data}}.dump();
  call.headers.emplace_back("X-Appwrite-Timestamp", stored.value("$updatedAt", std::string()));
  call.timeout = options_.requestTimeout;
  return transport_->json(call);
}

void RemoteBackendClient::deleteDocument(const std::string& databaseId,
                                         const std::string& collectionId,
                                         const std::string& documentId) {
  deleteDocumentIn({}, databaseId, collectionId, documentId);
}

Json RemoteBackendClient::incrementDocumentAttribute(const std::string& databaseId,
                                                     const std::string& collectionId,
                                                     const std::string& documentId,
                                                     const std::string& attribute, double value,
                                                     std::optional<double> max) {
  return changeAttributeIn({}, databaseId, collectionId, documentId, attribute, value, max, true);
}

Json RemoteBackendClient::decrementDocumentAttribute(const std::string& databaseId,
                                                     const std::string& collectionId,
                                                     const std::string& documentId,
                                                     const std::string& attribute, double value,
                                                     std::optional<double> min) {
  return changeAttributeIn({}, databaseId, collectionId, documentId, attribute, value, min,
                           false);
}

DocumentList RemoteBackendClient::listDocumentsIn(const std::string& txn,
                                                  const std::string& databaseId,
                                                  const std::string& collectionId,
                                                  const std::vector<std::string>& queries) {
  Call call;
  call.path = rbDocuments(databaseId, collectionId);
  rbQueries(call, queries);
  if (!txn.empty()) call.query.emplace_back("transactionId", txn);
  call.timeout = options_.requestTimeout;
  call.idempotent = true;
  const Json answer = transport_->json(call);
  DocumentList out;
  const auto total = answer.find("total");
  const auto documents = answer.find("documents");
  if (total == answer.end() || !total->is_number_integer() || documents == answer.end() ||
      !documents->is_array())
    throw BackendException(0, "general_server_error",
                           "Der Server hat eine unverständliche Antwort gesendet.");
  out.total = total->get<long long>();
  out.documents.reserve(documents->size());
  for (const auto& d : *documents) out.documents.push_back(d);
  return out;
}

Json RemoteBackendClient::getDocumentIn(const std::string& txn, const std::string& databaseId,
                                        const std::string& collectionId,
                                        const std::string& documentId,
                                        const std::vector<std::string>& queries) {
  Call call;
  call.path = rbDocument(databaseId, collectionId, documentId);
  rbQueries(call, queries);
  if (!txn.empty()) call.query.emplace_back("transactionId", txn);
  call.timeout = options_.requestTimeout;
  call.idempotent = true;
  return transport_->json(call);
}

Json RemoteBackendClient::createDocumentIn(
    const std::string& txn, const std::string& databaseId, const std::string& collectionId,
    const std::string& documentId, const Json& data,
    const std::optional<std::vector<std::string>>& permissions) {
  Call call;
  call.method = "POST";
  call.path = rbDocuments(databaseId, collectionId);
  Json body{{"documentId", documentId}, {"data", data}};
  if (permissions) body["permissions"] = rbPermissions(*permissions);
  if (!txn.empty()) body["transactionId"] = txn;
  call.json = body.dump();
  call.timeout = options_.requestTimeout;
  return transport_->json(call);
}

Json RemoteBackendClient::updateDocumentIn(
    const std::string& txn, const std::string& databaseId, const std::string& collectionId,
    const std::string& documentId, const Json& data,
    const std::optional<std::vector<std::string>>& permissions) {
  Call call;
  call.method = "PATCH";
  call.path = rbDocument(databaseId, collectionId, documentId);
  Json body{{"data", data}};
  if (permissions) body["permissions"] = rbPermissions(*permissions);
  if (!txn.empty()) body["transactionId"] = txn;
  call.json = body.dump();
  call.timeout = options_.requestTimeout;
  return transport_->json(call);
}

void RemoteBackendClient::deleteDocumentIn(const std::string& txn, const std::string& databaseId,
                                           const std::string& collectionId,
                                           const std::string& documentId) {
  Call call;
  call.method = "DELETE";
  call.path = rbDocument(databaseId, collectionId, documentId);
  if (!txn.empty()) call.json = Json{{"transactionId", txn}}.dump();
  call.timeout = options_.requestTimeout;
  transport_->expect(call);
}

Json RemoteBackendClient::changeAttributeIn(const std::string& txn, const std::string& databaseId,
                                            const std::string& collectionId,
                                            const std::string& documentId,
                                            const std::string& attribute, double value,
                                            std::optional<double> bound, bool up) {
  rbNeed(attribute, "attribute_not_found", "Attribute with the requested ID could not be found.");
  Call call;
  call.method = "PATCH";
  call.path = rbDocument(databaseId, collectionId, documentId) + rbSeg(attribute) +
              (up ? "/increment" : "/decrement");
  Json body{{"value", value}};
  if (bound) body[up ? "max" : "min"] = *bound;
  if (!txn.empty()) body["transactionId"] = txn;
  call.json = body.dump();
  call.timeout = options_.requestTimeout;
  return transport_->json(call);
}

// ---- storage ----

Json RemoteBackendClient::createFile(const std::string& bucketId, const std::string& fileId,
                                     const std::string& fileName, const std::string& bytes,
                                     const std::optional<std::vector<std::string>>& permissions) {
  if (bytes.size() > kChunkSize)
    return uploadChunked(bucketId, fileId, fileName, bytes, permissions);
  rbNeed(bucketId, "storage_bucket_not_found",
         "Storage bucket with the requested ID could not be found.");
  Call call;
  call.method = "POST";
  call.path = "/storage/buckets" + rbSeg(bucketId) + "/files";
  call.parts.push_back(Part{"fileId", fileId, ""});
  call.parts.push_back(Part{"file", bytes, fileName.empty() ? "file" : fileName});
  if (permissions)
    for (const auto& p : *permissions) call.parts.push_back(Part{"permissions[]", p, ""});
  call.timeout = options_.transferTimeout;
  return transport_->json(call);
}

// Parts of kChunkSize bytes, each naming its place in the whole; the server answers the
// first with the file's id, which every later part names.
Json RemoteBackendClient::uploadChunked(
    const std::string& bucketId, const std::string& fileId, const std::string& fileName,
    const std::string& bytes, const std::optional<std::vector<std::string>>& permissions) {
  rbNeed(bucketId, "storage_bucket_not_found",
         "Storage bucket with the requested ID could not be found.");
  Json answer;
  std::string id;
  for (std::size_t start = 0; start < bytes.size(); start += kChunkSize) {
    const std::size_t end = std::min(start + kChunkSize, bytes.size());
    Call call;
    call.method = "POST";
    call.path = "/storage/buckets" + rbSeg(bucketId) + "/files";
    call.headers.emplace_back("Content-Range", "bytes " + std::to_string(start) + "-" +
                                                   std::to_string(end - 1) + "/" +
                                                   std::to_string(bytes.size()));
    if (!id.empty()) call.headers.emplace_back("X-Appwrite-ID", id);
    call.parts.push_back(Part{"fileId", fileId, ""});
    call.parts.push_back(
        Part{"file", bytes.substr(start, end - start), fileName.empty() ? "file" : fileName});
    if (permissions)
      for (const auto& p : *permissions) call.parts.push_back(Part{"permissions[]", p, ""});
    call.timeout = options_.transferTimeout;
    answer = transport_->json(call);
    if (id.empty()) {
      if (!answer.contains("$id") || !answer["$id"].is_string())
        throw BackendException(0, "general_server_error",
                               "Der Server hat eine unverständliche Antwort gesendet.");
      id = answer["$id"].get<std::string>();
      if (!rbSessionShape(id))
        throw BackendException(0, "general_server_error",
                               "Der Server hat eine unverständliche Antwort gesendet.");
    }
  }
  return answer;
}

std::string RemoteBackendClient::getFileDownload(const std::string& bucketId,
                                                 const std::string& fileId) {
  Call call;
  call.path = rbFile(bucketId, fileId) + "/download";
  call.timeout = options_.transferTimeout;
  call.idempotent = true;
  return transport_->expect(call).body;
}

void RemoteBackendClient::deleteFile(const std::string& bucketId, const std::string& fileId) {
  Call call;
  call.method = "DELETE";
  call.path = rbFile(bucketId, fileId);
  call.timeout = options_.requestTimeout;
  transport_->expect(call);
}

// ---- functions ----

Json RemoteBackendClient::createExecution(const std::string& functionId, const std::string& body,
                                          bool async) {
  rbNeed(functionId, "function_not_found", "Function with the requested ID could not be found.");
  Call call;
  call.method = "POST";
  call.path = "/functions" + rbSeg(functionId) + "/executions";
  call.json = Json{{"body", body}, {"async", async}, {"path", "/"}, {"method", "POST"}}.dump();
  call.timeout = async ? options_.requestTimeout : options_.executionTimeout;
  return transport_->json(call);
}

Json RemoteBackendClient::getExecution(const std::string& functionId,
                                       const std::string& executionId) {
  rbNeed(functionId, "function_not_found", "Function with the requested ID could not be found.");
  rbNeed(executionId, "execution_not_found", "Execution with the requested ID could not be found.");
  Call call;
  call.path = "/functions" + rbSeg(functionId) + "/executions" + rbSeg(executionId);
  call.timeout = options_.requestTimeout;
  call.idempotent = true;
  return transport_->json(call);
}

// ---- realtime ----

std::shared_ptr<Subscription> RemoteBackendClient::subscribe(
    const std::vector<std::string>& channels, RealtimeCallback callback) {
  std::shared_ptr<remote::RealtimeHub> hub;
  {
    std::lock_guard lock(hubMutex_);
    if (!hub_) {
      const auto& endpoint = transport_->settings().endpoint;
      remote::RealtimeHub::Settings s;
      s.url = endpoint.realtimeUrl();
      s.projectId = options_.projectId;
      s.caFile = options_.caFile;
      s.loopback = endpoint.loopback;
      s.connectTimeout = options_.connectTimeout;
      s.reconnectDelays = options_.reconnectDelays;
      s.pingInterval = options_.pingInterval;
      s.subscribeWait = options_.subscribeWait;
      hub_ = std::make_shared<remote::RealtimeHub>(std::move(s), session_);
    }
    hub = hub_;
  }
  return hub->subscribe(channels, std::move(callback));
}

// ---- account and teams ----

Json RemoteBackendClient::createEmailPasswordSession(const std::string& email,
                                                     const std::string& password) {
  Call call;
  call.method = "POST";
  call.path = "/account/sessions/email";
  call.json = Json{{"email", email}, {"password", password}}.dump();
  call.timeout = options_.requestTimeout;
  const remote::Answer answer = transport_->expect(call);
  Json session = Json::parse(answer.body, nullptr, false);
  if (!session.is_object())
    throw BackendException(0, "general_server_error",
                           "Der Server hat eine unverständliche Antwort gesendet.");
  const std::string value = rbSessionOf(answer, session, options_.projectId);
  if (!rbSessionShape(value))
    throw BackendException(0, "general_server_error",
                           "Der Server hat keine gültige Sitzung gesendet.");
  setSession(value, session.value("$id", ""));
  // The secret stays with this client, as the server keeps it from clients too.
  if (session.contains("secret")) session["secret"] = "";
  return session;
}

std::string RemoteBackendClient::serverVersion() {
  Call call;
  call.path = "/health/version";
  call.timeout = options_.requestTimeout;
  call.idempotent = true;
  const Json answer = transport_->json(call);
  return answer.is_object() ? answer.value("version", std::string()) : std::string();
}

Json RemoteBackendClient::getAccount() {
  Call call;
  call.path = "/account";
  call.timeout = options_.requestTimeout;
  call.idempotent = true;
  return transport_->json(call);
}

void RemoteBackendClient::deleteSession(const std::string& sessionId) {
  rbNeed(sessionId, "user_session_not_found", "The current user session could not be found.");
  Call call;
  call.method = "DELETE";
  call.path = "/account/sessions" + rbSeg(sessionId);
  call.timeout = options_.requestTimeout;
  const remote::Answer answer = transport_->send(call);
  const bool ok = answer.status >= 200 && answer.status < 300;
  bool own = sessionId == "current";
  {
    std::lock_guard lock(session_->mutex);
    own = own || (!session_->id.empty() && session_->id == sessionId);
  }
  // A session the server no longer knows is of no use here either.
  if (own && (ok || answer.status == 401 || answer.status == 404)) setSession("", "");
  if (!ok) remote::throwAnswer(answer);
}

Json RemoteBackendClient::listTeams(const std::vector<std::string>& queries) {
  Call call;
  call.path = "/teams";
  rbQueries(call, queries);
  call.timeout = options_.requestTimeout;
  call.idempotent = true;
  return transport_->json(call);
}

Json RemoteBackendClient::listMemberships(const std::string& teamId,
                                          const std::vector<std::string>& queries) {
  rbNeed(teamId, "team_not_found", "Team with the requested ID could not be found.");
  Call call;
  call.path = "/teams" + rbSeg(teamId) + "/memberships";
  rbQueries(call, queries);
  call.timeout = options_.requestTimeout;
  call.idempotent = true;
  return transport_->json(call);
}

Json RemoteBackendClient::updatePassword(const std::string& password,
                                         const std::string& oldPassword) {
  Call call;
  call.method = "PATCH";
  call.path = "/account/password";
  call.json = Json{{"password", password}, {"oldPassword", oldPassword}}.dump();
  call.timeout = options_.requestTimeout;
  return transport_->json(call);
}

}  // namespace korvanto::backend
