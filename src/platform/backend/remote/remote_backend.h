#pragma once
// The client for a shop server reached over the network: the REST API of the server
// (1.8 or newer, see server_version.h; answers pinned to the 1.8 format) over HTTPS with libcurl,
// and realtime over one WebSocket. Errors arrive as the same BackendException (code,
// type, message) the embedded backend throws; a server that cannot be reached gives
// code 0 and a German text starting "Keine Verbindung zum Server".
//
// The session is kept in a file only the owner may read, so that the next start is
// still signed in; it is sent only to the server it came from.
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/backend.h"

namespace korvanto::backend {

namespace remote {
class Transport;
class RealtimeHub;
class TransactionClient;
struct SessionBox;
}  // namespace remote

class RemoteBackendClient : public BackendClient,
                            public std::enable_shared_from_this<RemoteBackendClient> {
 public:
  struct Options {
    std::string endpoint;   // "https://server.example/v1"; http only to this machine
    std::string projectId;  // sent with every request
    // The file the session is kept in (mode 0600); empty keeps it in memory only.
    std::string sessionFile;
    // Certificates to trust besides the system's, for a server with its own CA.
    std::string caFile;
    // The server's rights through an API key instead of a session (a server function's
    // own client); never logged, sent only to this endpoint.
    std::string apiKey;
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(10)};
    // Whole requests: ordinary calls, synchronous executions, one file or chunk.
    std::chrono::milliseconds requestTimeout{std::chrono::seconds(60)};
    std::chrono::milliseconds executionTimeout{std::chrono::seconds(120)};
    std::chrono::milliseconds transferTimeout{std::chrono::seconds(300)};
    // Reads are tried again this often after a lost connection or a gateway error.
    int readRetries = 2;
    std::chrono::milliseconds retryPause{std::chrono::milliseconds(200)};
    // Realtime: pauses between reconnect attempts (the last one repeats), the
    // keep-alive interval, and how long subscribe() waits for the first connection.
    std::vector<std::chrono::milliseconds> reconnectDelays{
        std::chrono::milliseconds(500), std::chrono::seconds(1),  std::chrono::seconds(2),
        std::chrono::seconds(5),        std::chrono::seconds(10), std::chrono::seconds(30)};
    std::chrono::milliseconds pingInterval{std::chrono::seconds(20)};
    std::chrono::milliseconds subscribeWait{std::chrono::seconds(5)};
  };

  // Throws BackendException (code 0) for an endpoint that is malformed or would send
  // the session in clear to another machine.
  static std::shared_ptr<RemoteBackendClient> open(Options options);
  // The client the settings ask for: ENDPOINT, PROJECT_ID, BACKEND_CA_FILE, with the
  // session in "remote-session" in the data folder.
  static std::shared_ptr<RemoteBackendClient> fromSettings();
  // The same server for a guest page: no session restored or kept.
  static std::shared_ptr<RemoteBackendClient> guestFromSettings();
  ~RemoteBackendClient() override;
  RemoteBackendClient(const RemoteBackendClient&) = delete;
  RemoteBackendClient& operator=(const RemoteBackendClient&) = delete;

  // ---- BackendClient ----
  DocumentList listDocuments(const std::string& databaseId, const std::string& collectionId,
                             const std::vector<std::string>& queries) override;
  Json getDocument(const std::string& databaseId, const std::string& collectionId,
                   const std::string& documentId, const std::vector<std::string>& queries) override;
  Json createDocument(const std::string& databaseId, const std::string& collectionId,
                      const std::string& documentId, const Json& data,
                      const std::optional<std::vector<std::string>>& permissions) override;
  Json updateDocument(const std::string& databaseId, const std::string& collectionId,
                      const std::string& documentId, const Json& data,
                      const std::optional<std::vector<std::string>>& permissions) override;
  Json updateDocumentIfUnchanged(const std::string& databaseId, const std::string& collectionId,
                                 const std::string& documentId, const Json& expected,
                                 const Json& data) override;
  void deleteDocument(const std::string& databaseId, const std::string& collectionId,
                      const std::string& documentId) override;
  Json incrementDocumentAttribute(const std::string& databaseId, const std::string& collectionId,
                                  const std::string& documentId, const std::string& attribute,
                                  double value, std::optional<double> max) override;
  Json decrementDocumentAttribute(const std::string& databaseId, const std::string& collectionId,
                                  const std::string& documentId, const std::string& attribute,
                                  double value, std::optional<double> min) override;
  Json createFile(const std::string& bucketId, const std::string& fileId,
                  const std::string& fileName, const std::string& bytes,
                  const std::optional<std::vector<std::string>>& permissions) override;
  std::string getFileDownload(const std::string& bucketId, const std::string& fileId) override;
  void deleteFile(const std::string& bucketId, const std::string& fileId) override;
  Json createExecution(const std::string& functionId, const std::string& body, bool async) override;
  Json getExecution(const std::string& functionId, const std::string& executionId) override;
  std::shared_ptr<Subscription> subscribe(const std::vector<std::string>& channels,
                                          RealtimeCallback callback) override;
  Json createEmailPasswordSession(const std::string& email, const std::string& password) override;
  Json getAccount() override;
  void deleteSession(const std::string& sessionId) override;
  Json listTeams(const std::vector<std::string>& queries) override;
  Json listMemberships(const std::string& teamId, const std::vector<std::string>& queries) override;

  // The server's version (GET /health/version, "1.8.0"); checkServerVersion() decides.
  std::string serverVersion();

  // ---- database transactions ----
  // Writes staged in a transaction reach the documents together on commit, or not at
  // all; the server drops a transaction left idle for its time-out (5 minutes).
  // The transaction: "$id", "status" (pending, committing, committed, rolled_back,
  // failed), "operations", "expiresAt".
  Json createTransaction(std::chrono::seconds idle = std::chrono::minutes(5));
  Json getTransaction(const std::string& transactionId);
  // commit true commits, false rolls back. A commit is never sent twice: when its answer
  // is lost, getTransaction() tells what became of it.
  Json updateTransaction(const std::string& transactionId, bool commit);
  // A client whose document reads and writes go through the transaction (reads see its
  // staged writes); everything else as this client. A document id "unique()" is made
  // here, so a staged create names its document before the commit.
  std::shared_ptr<BackendClient> inTransaction(const std::string& transactionId);

  // The signed-in user's new password; the old one must be given.
  Json updatePassword(const std::string& password, const std::string& oldPassword);

  // Files larger than this go up in parts of this size.
  static constexpr std::size_t kChunkSize = 5 * 1024 * 1024;
  // The response format every request asks for.
  static constexpr const char* kResponseFormat = "1.8.0";

 private:
  explicit RemoteBackendClient(Options options);
  Options options_;
  std::unique_ptr<remote::Transport> transport_;
  std::shared_ptr<remote::SessionBox> session_;
  std::mutex hubMutex_;
  std::shared_ptr<remote::RealtimeHub> hub_;

  friend class remote::TransactionClient;
  // The document routes, in a transaction when txn is not empty.
  DocumentList listDocumentsIn(const std::string& txn, const std::string& databaseId,
                               const std::string& collectionId,
                               const std::vector<std::string>& queries);
  Json getDocumentIn(const std::string& txn, const std::string& databaseId,
                     const std::string& collectionId, const std::string& documentId,
                     const std::vector<std::string>& queries);
  Json createDocumentIn(const std::string& txn, const std::string& databaseId,
                        const std::string& collectionId, const std::string& documentId,
                        const Json& data,
                        const std::optional<std::vector<std::string>>& permissions);
  Json updateDocumentIn(const std::string& txn, const std::string& databaseId,
                        const std::string& collectionId, const std::string& documentId,
                        const Json& data,
                        const std::optional<std::vector<std::string>>& permissions);
  void deleteDocumentIn(const std::string& txn, const std::string& databaseId,
                        const std::string& collectionId, const std::string& documentId);
  Json changeAttributeIn(const std::string& txn, const std::string& databaseId,
                         const std::string& collectionId, const std::string& documentId,
                         const std::string& attribute, double value, std::optional<double> bound,
                         bool up);

  void setSession(const std::string& value, const std::string& id);
  void loadSession();
  Json uploadChunked(const std::string& bucketId, const std::string& fileId,
                     const std::string& fileName, const std::string& bytes,
                     const std::optional<std::vector<std::string>>& permissions);
};

}  // namespace korvanto::backend
