#pragma once
// A client that hands every call on to another: the base of views that change a few
// calls of a client and keep the rest.
#include <memory>
#include <utility>

#include "platform/backend/backend.h"

namespace korvanto::backend {

class ForwardingClient : public BackendClient {
 public:
  explicit ForwardingClient(std::shared_ptr<BackendClient> base) : base_(std::move(base)) {}

  DocumentList listDocuments(const std::string& databaseId, const std::string& collectionId,
                             const std::vector<std::string>& queries) override {
    return base_->listDocuments(databaseId, collectionId, queries);
  }
  Json getDocument(const std::string& databaseId, const std::string& collectionId,
                   const std::string& documentId,
                   const std::vector<std::string>& queries) override {
    return base_->getDocument(databaseId, collectionId, documentId, queries);
  }
  Json createDocument(const std::string& databaseId, const std::string& collectionId,
                      const std::string& documentId, const Json& data,
                      const std::optional<std::vector<std::string>>& permissions) override {
    return base_->createDocument(databaseId, collectionId, documentId, data, permissions);
  }
  Json updateDocument(const std::string& databaseId, const std::string& collectionId,
                      const std::string& documentId, const Json& data,
                      const std::optional<std::vector<std::string>>& permissions) override {
    return base_->updateDocument(databaseId, collectionId, documentId, data, permissions);
  }
  Json updateDocumentIfUnchanged(const std::string& databaseId, const std::string& collectionId,
                                 const std::string& documentId, const Json& expected,
                                 const Json& data) override {
    return base_->updateDocumentIfUnchanged(databaseId, collectionId, documentId, expected, data);
  }
  void deleteDocument(const std::string& databaseId, const std::string& collectionId,
                      const std::string& documentId) override {
    base_->deleteDocument(databaseId, collectionId, documentId);
  }
  Json incrementDocumentAttribute(const std::string& databaseId, const std::string& collectionId,
                                  const std::string& documentId, const std::string& attribute,
                                  double value, std::optional<double> max) override {
    return base_->incrementDocumentAttribute(databaseId, collectionId, documentId, attribute,
                                             value, max);
  }
  Json decrementDocumentAttribute(const std::string& databaseId, const std::string& collectionId,
                                  const std::string& documentId, const std::string& attribute,
                                  double value, std::optional<double> min) override {
    return base_->decrementDocumentAttribute(databaseId, collectionId, documentId, attribute,
                                             value, min);
  }
  Json createFile(const std::string& bucketId, const std::string& fileId,
                  const std::string& fileName, const std::string& bytes,
                  const std::optional<std::vector<std::string>>& permissions) override {
    return base_->createFile(bucketId, fileId, fileName, bytes, permissions);
  }
  std::string getFileDownload(const std::string& bucketId, const std::string& fileId) override {
    return base_->getFileDownload(bucketId, fileId);
  }
  void deleteFile(const std::string& bucketId, const std::string& fileId) override {
    base_->deleteFile(bucketId, fileId);
  }
  Json createExecution(const std::string& functionId, const std::string& body,
                       bool async) override {
    return base_->createExecution(functionId, body, async);
  }
  Json getExecution(const std::string& functionId, const std::string& executionId) override {
    return base_->getExecution(functionId, executionId);
  }
  std::shared_ptr<Subscription> subscribe(const std::vector<std::string>& channels,
                                          RealtimeCallback callback) override {
    return base_->subscribe(channels, std::move(callback));
  }
  Json createEmailPasswordSession(const std::string& email, const std::string& password) override {
    return base_->createEmailPasswordSession(email, password);
  }
  Json getAccount() override { return base_->getAccount(); }
  void deleteSession(const std::string& sessionId) override { base_->deleteSession(sessionId); }
  Json listTeams(const std::vector<std::string>& queries) override {
    return base_->listTeams(queries);
  }
  Json listMemberships(const std::string& teamId,
                       const std::vector<std::string>& queries) override {
    return base_->listMemberships(teamId, queries);
  }

 private:
  std::shared_ptr<BackendClient> base_;
};

}  // namespace korvanto::backend
