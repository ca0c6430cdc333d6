#pragma once
// The backend client interface. Repositories talk only to these handles; the
// implementation behind them is the embedded SQLite backend or, later, a remote
// server client. Documents, lists, executions, accounts and teams are plain JSON
// maps in the server's own form.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/json.h"

namespace korvanto::backend {

// Every failure of a backend call: code (HTTP status), type and message as the
// server reports them. what() reads "AppwriteException: <type>, <message> (<code>)";
// callers decide by code() and type(), never by the text.
class BackendException : public std::runtime_error {
 public:
  BackendException(int code, std::string type, std::string message);
  // detail names where it happened (a collection and attribute); it goes into what() only,
  // so that message() stays the server's own text.
  BackendException(int code, std::string type, std::string message, const std::string& detail);
  int code() const { return code_; }
  const std::string& type() const { return type_; }
  const std::string& message() const { return message_; }

 private:
  int code_;
  std::string type_;
  std::string message_;
};

// A list answer: the number of documents matching the filters (independent of
// limit and offset) and the documents of the page.
struct DocumentList {
  long long total = 0;
  std::vector<Json> documents;
};

struct RealtimeMessage {
  std::vector<std::string> events;
  std::vector<std::string> channels;
  std::string timestamp;
  Json payload;
};

// An open realtime subscription; close() is idempotent and waits until no callback
// of this subscription runs any more (unless called from inside one).
class Subscription {
 public:
  virtual ~Subscription() = default;
  virtual void close() = 0;
  virtual bool closed() const = 0;
};
using RealtimeCallback = std::function<void(const RealtimeMessage&)>;

// The one interface an implementation provides. Query texts are the serialised
// queries of Query below.
class BackendClient {
 public:
  virtual ~BackendClient() = default;

  // Databases
  virtual DocumentList listDocuments(const std::string& databaseId, const std::string& collectionId,
                                     const std::vector<std::string>& queries) = 0;
  virtual Json getDocument(const std::string& databaseId, const std::string& collectionId,
                           const std::string& documentId,
                           const std::vector<std::string>& queries) = 0;
  virtual Json createDocument(const std::string& databaseId, const std::string& collectionId,
                              const std::string& documentId, const Json& data,
                              const std::optional<std::vector<std::string>>& permissions) = 0;
  virtual Json updateDocument(const std::string& databaseId, const std::string& collectionId,
                              const std::string& documentId, const Json& data,
                              const std::optional<std::vector<std::string>>& permissions) = 0;
  virtual void deleteDocument(const std::string& databaseId, const std::string& collectionId,
                              const std::string& documentId) = 0;
  // A partial update written only while each attribute of `expected` still holds that
  // value (a missing attribute counts as null); otherwise nothing is written and it throws
  // 409 "document_update_conflict". The embedded backend checks and writes in one
  // transaction, a server refuses the write when the document changed since it was read.
  // This default reads, compares and writes without such a guard (for simple clients).
  virtual Json updateDocumentIfUnchanged(const std::string& databaseId,
                                         const std::string& collectionId,
                                         const std::string& documentId, const Json& expected,
                                         const Json& data);
  // Atomic change of a numeric attribute by value (a missing attribute counts as 0);
  // fails with 400 when the result would pass the bound.
  virtual Json incrementDocumentAttribute(const std::string& databaseId,
                                          const std::string& collectionId,
                                          const std::string& documentId,
                                          const std::string& attribute, double value,
                                          std::optional<double> max) = 0;
  virtual Json decrementDocumentAttribute(const std::string& databaseId,
                                          const std::string& collectionId,
                                          const std::string& documentId,
                                          const std::string& attribute, double value,
                                          std::optional<double> min) = 0;

  // Storage
  virtual Json createFile(const std::string& bucketId, const std::string& fileId,
                          const std::string& fileName, const std::string& bytes,
                          const std::optional<std::vector<std::string>>& permissions) = 0;
  virtual std::string getFileDownload(const std::string& bucketId, const std::string& fileId) = 0;
  virtual void deleteFile(const std::string& bucketId, const std::string& fileId) = 0;

  // Functions: an execution map with "$id", "functionId", "status", "responseStatusCode",
  // "responseBody", "errors", "duration".
  virtual Json createExecution(const std::string& functionId, const std::string& body,
                               bool async) = 0;
  virtual Json getExecution(const std::string& functionId, const std::string& executionId) = 0;

  // Realtime
  virtual std::shared_ptr<Subscription> subscribe(const std::vector<std::string>& channels,
                                                  RealtimeCallback callback) = 0;

  // Account
  virtual Json createEmailPasswordSession(const std::string& email,
                                          const std::string& password) = 0;
  virtual Json getAccount() = 0;
  virtual void deleteSession(const std::string& sessionId) = 0;  // "current" for the own one

  // Teams: {"total", "teams"} and {"total", "memberships"}.
  virtual Json listTeams(const std::vector<std::string>& queries) = 0;
  virtual Json listMemberships(const std::string& teamId,
                               const std::vector<std::string>& queries) = 0;
};

inline constexpr const char* kUpdateConflictType = "document_update_conflict";
// Whether the stored document holds the expected values (missing = null).
bool holdsExpected(const Json& stored, const Json& expected);
[[noreturn]] void throwUpdateConflict();

// The process-wide client, made on first use: the embedded backend in the data folder
// when no endpoint is set, else the client of the server at ENDPOINT.
std::shared_ptr<BackendClient> client();
// A client for the pages customers and partners use (kiosk, portal, pad, television):
// the same folder or server, but it restores and stores no staff sign-in, so such a
// page never acts as the staff member signed in on this computer. A new one per call.
std::shared_ptr<BackendClient> guestClient();

// Query texts in their serialised form: compact JSON with method, attribute and values.
namespace Query {
std::string limit(long long n);
std::string offset(long long n);
// The page after / before the document with this id, in the read's order (keyset paging).
std::string cursorAfter(const std::string& documentId);
std::string cursorBefore(const std::string& documentId);
std::string orderAsc(const std::string& attribute);
std::string orderDesc(const std::string& attribute);
std::string equal(const std::string& attribute, const Json& value);  // a list = any of
std::string notEqual(const std::string& attribute, const Json& value);
std::string contains(const std::string& attribute, const Json& value);
std::string isNull(const std::string& attribute);
std::string isNotNull(const std::string& attribute);
std::string between(const std::string& attribute, const Json& start, const Json& end);
std::string select(const std::vector<std::string>& attributes);
std::string and_(const std::vector<std::string>& queries);
std::string or_(const std::vector<std::string>& queries);
}  // namespace Query

// Service handles: nothing but the client, so they are cheap to make.
class Databases {
 public:
  explicit Databases(std::shared_ptr<BackendClient> c) : c_(std::move(c)) {}
  // The client the handle was made over, for further handles on it.
  const std::shared_ptr<BackendClient>& client() const { return c_; }
  DocumentList listDocuments(const std::string& databaseId, const std::string& collectionId,
                             const std::vector<std::string>& queries = {}) const {
    return c_->listDocuments(databaseId, collectionId, queries);
  }
  Json getDocument(const std::string& databaseId, const std::string& collectionId,
                   const std::string& documentId,
                   const std::vector<std::string>& queries = {}) const {
    return c_->getDocument(databaseId, collectionId, documentId, queries);
  }
  Json createDocument(const std::string& databaseId, const std::string& collectionId,
                      const std::string& documentId, const Json& data,
                      const std::optional<std::vector<std::string>>& permissions = {}) const {
    return c_->createDocument(databaseId, collectionId, documentId, data, permissions);
  }
  Json updateDocument(const std::string& databaseId, const std::string& collectionId,
                      const std::string& documentId, const Json& data,
                      const std::optional<std::vector<std::string>>& permissions = {}) const {
    return c_->updateDocument(databaseId, collectionId, documentId, data, permissions);
  }
  void deleteDocument(const std::string& databaseId, const std::string& collectionId,
                      const std::string& documentId) const {
    c_->deleteDocument(databaseId, collectionId, documentId);
  }
  Json updateDocumentIfUnchanged(const std::string& databaseId, const std::string& collectionId,
                                 const std::string& documentId, const Json& expected,
                                 const Json& data) const {
    return c_->updateDocumentIfUnchanged(databaseId, collectionId, documentId, expected, data);
  }
  Json incrementDocumentAttribute(const std::string& databaseId, const std::string& collectionId,
                                  const std::string& documentId, const std::string& attribute,
                                  double value = 1, std::optional<double> max = {}) const {
    return c_->incrementDocumentAttribute(databaseId, collectionId, documentId, attribute, value,
                                          max);
  }
  Json decrementDocumentAttribute(const std::string& databaseId, const std::string& collectionId,
                                  const std::string& documentId, const std::string& attribute,
                                  double value = 1, std::optional<double> min = {}) const {
    return c_->decrementDocumentAttribute(databaseId, collectionId, documentId, attribute, value,
                                          min);
  }

 private:
  std::shared_ptr<BackendClient> c_;
};

class Storage {
 public:
  explicit Storage(std::shared_ptr<BackendClient> c) : c_(std::move(c)) {}
  Json createFile(const std::string& bucketId, const std::string& fileId,
                  const std::string& fileName, const std::string& bytes,
                  const std::optional<std::vector<std::string>>& permissions = {}) const {
    return c_->createFile(bucketId, fileId, fileName, bytes, permissions);
  }
  std::string getFileDownload(const std::string& bucketId, const std::string& fileId) const {
    return c_->getFileDownload(bucketId, fileId);
  }
  void deleteFile(const std::string& bucketId, const std::string& fileId) const {
    c_->deleteFile(bucketId, fileId);
  }

 private:
  std::shared_ptr<BackendClient> c_;
};

class Functions {
 public:
  explicit Functions(std::shared_ptr<BackendClient> c) : c_(std::move(c)) {}
  Json createExecution(const std::string& functionId, const std::string& body = "",
                       bool async = false) const {
    return c_->createExecution(functionId, body, async);
  }
  Json getExecution(const std::string& functionId, const std::string& executionId) const {
    return c_->getExecution(functionId, executionId);
  }

 private:
  std::shared_ptr<BackendClient> c_;
};

class Realtime {
 public:
  explicit Realtime(std::shared_ptr<BackendClient> c) : c_(std::move(c)) {}
  std::shared_ptr<Subscription> subscribe(const std::vector<std::string>& channels,
                                          RealtimeCallback callback) const {
    return c_->subscribe(channels, std::move(callback));
  }

 private:
  std::shared_ptr<BackendClient> c_;
};

class Account {
 public:
  explicit Account(std::shared_ptr<BackendClient> c) : c_(std::move(c)) {}
  Json createEmailPasswordSession(const std::string& email, const std::string& password) const {
    return c_->createEmailPasswordSession(email, password);
  }
  Json get() const { return c_->getAccount(); }
  void deleteSession(const std::string& sessionId = "current") const {
    c_->deleteSession(sessionId);
  }

 private:
  std::shared_ptr<BackendClient> c_;
};

class Teams {
 public:
  explicit Teams(std::shared_ptr<BackendClient> c) : c_(std::move(c)) {}
  Json list(const std::vector<std::string>& queries = {}) const { return c_->listTeams(queries); }
  Json listMemberships(const std::string& teamId,
                       const std::vector<std::string>& queries = {}) const {
    return c_->listMemberships(teamId, queries);
  }

 private:
  std::shared_ptr<BackendClient> c_;
};

// In-process server functions, looked up by id when an execution is created.
struct Caller {
  std::string userId;  // empty for a guest
  std::string email;
  std::vector<std::string> teamIds;
};
struct FunctionCall {
  Caller caller;
  std::string body;
  // A client with the server's rights (no access checks), for the function's own work.
  std::shared_ptr<BackendClient> server;
};
// Returns the response body; an exception marks the execution as failed.
using FunctionHandler = std::function<std::string(const FunctionCall&)>;

class FunctionRegistry {
 public:
  static FunctionRegistry& instance();
  // guests: whether callers without a session may execute it.
  void add(const std::string& functionId, FunctionHandler handler, bool guests = false);
  void remove(const std::string& functionId);
  struct Entry {
    FunctionHandler handler;
    bool guests = false;
  };
  std::optional<Entry> find(const std::string& functionId) const;

 private:
  FunctionRegistry() = default;
};

}  // namespace korvanto::backend
