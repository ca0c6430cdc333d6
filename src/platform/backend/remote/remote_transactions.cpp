/*
 * Opens, reads and ends the transactions that the server keeps. Each request is filled into a
 * remote::Call, sent through transport_->json and its answer passed through rtxChecked before a
 * caller sees it. inTransaction sends nothing: it returns a view that holds the transaction id and
 * hands it to the base client's ...In methods with each document call. A caller creates a
 * transaction, takes the $id from the answer, works through the view and ends with
 * updateTransaction; dropping a view neither commits nor rolls back.
 */
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/forwarding_client.h"
#include "platform/backend/remote/remote_backend.h"
#include "platform/backend/remote/remote_internal.h"
#include "platform/http/http_client.h"

// The server's database transactions: create, read back, commit or roll back, and a
// client view whose document calls go through one transaction.

namespace korvanto::backend {

namespace {

// The id becomes one segment of the URL path. An empty id would address the list of transactions,
// and "." or ".." would be folded away as a relative segment, which percent-encoding does not
// prevent because dots stay as they are. These ids fail like an unknown transaction, before a
// request goes out.
std::string rtxPath(const std::string& transactionId) {
  if (transactionId.empty() || transactionId == "." || transactionId == "..")
    throw BackendException(404, "transaction_not_found",
                           "Transaction with the requested ID could not be found.");
  return "/databases/transactions/" + http::percentEncode(transactionId);
}

// Callers can read $id and status as strings without testing them again. The value of status is
// not judged here. The error carries code 0 because the HTTP exchange itself succeeded.
Json rtxChecked(Json answer) {
  if (!answer.contains("$id") || !answer["$id"].is_string() || !answer.contains("status") ||
      !answer["status"].is_string())
    throw BackendException(0, "general_server_error",
                           "Der Server hat eine unverständliche Antwort gesendet.");
  return answer;
}

}  // namespace

namespace remote {

// Document calls in the transaction; files, functions, realtime and accounts have none.
class TransactionClient : public ForwardingClient {
 public:
  // The base class is initialised before the members, so it copies the pointer before base_ takes
  // it over by move.
  TransactionClient(std::shared_ptr<RemoteBackendClient> base, std::string transactionId)
      : ForwardingClient(base), base_(std::move(base)), txn_(std::move(transactionId)) {}

  DocumentList listDocuments(const std::string& databaseId, const std::string& collectionId,
                             const std::vector<std::string>& queries) override {
    return base_->listDocumentsIn(txn_, databaseId, collectionId, queries);
  }
  Json getDocument(const std::string& databaseId, const std::string& collectionId,
                   const std::string& documentId,
                   const std::vector<std::string>& queries) override {
    return base_->getDocumentIn(txn_, databaseId, collectionId, documentId, queries);
  }
  Json createDocument(const std::string& databaseId, const std::string& collectionId,
                      const std::string& documentId, const Json& data,
                      const std::optional<std::vector<std::string>>& permissions) override {
    // The id is known before the commit, whatever the staging answer holds.
    const std::string id = documentId == "unique()" ? uniqueId() : documentId;
    Json made = base_->createDocumentIn(txn_, databaseId, collectionId, id, data, permissions);
    // An $id in the answer wins; otherwise the id that was sent is filled in, so the caller can
    // address the document in later calls.
    if (!made.contains("$id")) made["$id"] = id;
    return made;
  }
  Json updateDocument(const std::string& databaseId, const std::string& collectionId,
                      const std::string& documentId, const Json& data,
                      const std::optional<std::vector<std::string>>& permissions) override {
    return base_->updateDocumentIn(txn_, databaseId, collectionId, documentId, data, permissions);
  }
  // Read and written through the transaction, which the server commits as one.
  Json updateDocumentIfUnchanged(const std::string& databaseId, const std::string& collectionId,
                                 const std::string& documentId, const Json& expected,
                                 const Json& data) override {
    // The qualified name picks the BackendClient version but runs it on this view, so a virtual
    // document call made there lands in the overrides of this class and carries txn_.
    return BackendClient::updateDocumentIfUnchanged(databaseId, collectionId, documentId,
                                                    expected, data);
  }
  void deleteDocument(const std::string& databaseId, const std::string& collectionId,
                      const std::string& documentId) override {
    base_->deleteDocumentIn(txn_, databaseId, collectionId, documentId);
  }
  Json incrementDocumentAttribute(const std::string& databaseId, const std::string& collectionId,
                                  const std::string& documentId, const std::string& attribute,
                                  double value, std::optional<double> max) override {
    // Both directions share one method: the last argument is true here, with the upper bound, and
    // false in the decrement, with the lower bound. The value is passed on as given, not negated.
    return base_->changeAttributeIn(txn_, databaseId, collectionId, documentId, attribute, value,
                                    max, true);
  }
  Json decrementDocumentAttribute(const std::string& databaseId, const std::string& collectionId,
                                  const std::string& documentId, const std::string& attribute,
                                  double value, std::optional<double> min) override {
    return base_->changeAttributeIn(txn_, databaseId, collectionId, documentId, attribute, value,
                                    min, false);
  }

 private:
  // Keeps the remote client alive for as long as the view exists.
  std::shared_ptr<RemoteBackendClient> base_;
  std::string txn_;
};

}  // namespace remote

// The idle time goes out as a bare number of seconds: two minutes become {"ttl":120}.
Json RemoteBackendClient::createTransaction(std::chrono::seconds idle) {
  remote::Call call;
  call.method = "POST";
  call.path = "/databases/transactions";
  call.json = Json{{"ttl", idle.count()}}.dump();
  call.timeout = options_.requestTimeout;
  return rtxChecked(transport_->json(call));
}

Json RemoteBackendClient::getTransaction(const std::string& transactionId) {
  remote::Call call;
  call.path = rtxPath(transactionId);
  call.timeout = options_.requestTimeout;
  // Reading changes nothing on the server, so the transport may repeat the request.
  call.idempotent = true;
  return rtxChecked(transport_->json(call));
}

Json RemoteBackendClient::updateTransaction(const std::string& transactionId, bool commit) {
  remote::Call call;
  call.method = "PATCH";
  call.path = rtxPath(transactionId);
  // The body holds one key, chosen by the flag: {"commit":true} or {"rollback":true}.
  call.json = Json{{commit ? "commit" : "rollback", true}}.dump();
  call.timeout = options_.requestTimeout;
  // Not idempotent: a commit whose answer was lost is looked up, never sent again.
  return rtxChecked(transport_->json(call));
}

std::shared_ptr<BackendClient> RemoteBackendClient::inTransaction(
    const std::string& transactionId) {
  // Called only for its exception, so a malformed id fails here and not at the first document
  // call. Whether the transaction exists is not asked.
  rtxPath(transactionId);
  // shared_from_this needs a client that is already owned by a shared_ptr; otherwise it throws
  // std::bad_weak_ptr.
  return std::make_shared<remote::TransactionClient>(
      shared_from_this(), transactionId);
}

}  // namespace korvanto::backend
