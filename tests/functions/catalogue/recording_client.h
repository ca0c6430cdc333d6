/*
 * Puts itself in front of another backend client and forwards the calls it overrides with their
 * arguments unchanged. A document listing is also written to a log, as collection and queries,
 * before it goes on. A test hands this client to the code it measures, lets it read, and then asks
 * the log for one collection; clearing the log first leaves out the requests of the set-up. The
 * log may be used from several threads, so one mutex guards it, held while the log is touched and
 * released before the forwarded call.
 */
#pragma once
// The real embedded backend, with the list requests it receives written down, so
// tests can see how many requests a read takes and which queries it sends.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend/backend.h"

namespace korvanto::test {

class RecordingClient : public backend::BackendClient {
 public:
  // The database is not kept, so collections of the same name in two databases count as one.
  struct ListCall {
    std::string collection;
    std::vector<std::string> queries;
  };
  // The inner client must not be null: the overrides use it without a check.
  explicit RecordingClient(std::shared_ptr<backend::BackendClient> inner)
      : inner_(std::move(inner)) {}

  // Gives copies in the order the requests arrived, so the result stays valid after later requests
  // or forget(). The name must match exactly. After listings of "a", "b" and "a", asking for "a"
  // gives two entries; a collection not listed gives an empty vector.
  std::vector<ListCall> lists(const std::string& collection) const {
    std::lock_guard lock(mutex_);
    std::vector<ListCall> out;
    for (const auto& c : lists_)
      if (c.collection == collection) out.push_back(c);
    return out;
  }
  // Drops the entries of all collections, not of one.
  void forget() {
    std::lock_guard lock(mutex_);
    lists_.clear();
  }

  backend::DocumentList listDocuments(const std::string& db, const std::string& coll,
                                      const std::vector<std::string>& queries) override {
    {
      // The block ends the lock before the inner call. Otherwise a slow request would hold up
      // other threads, and a listing made from within it on this client would lock the same mutex
      // twice.
      std::lock_guard lock(mutex_);
      // Written down before the call, so a request on which the inner client throws is counted
      // too.
      lists_.push_back({coll, queries});
    }
    return inner_->listDocuments(db, coll, queries);
  }
  // A single read is not logged, though it carries queries as well.
  Json getDocument(const std::string& db, const std::string& coll, const std::string& id,
                   const std::vector<std::string>& queries) override {
    return inner_->getDocument(db, coll, id, queries);
  }
  Json createDocument(const std::string& db, const std::string& coll, const std::string& id,
                      const Json& data,
                      const std::optional<std::vector<std::string>>& permissions) override {
    return inner_->createDocument(db, coll, id, data, permissions);
  }
  Json updateDocument(const std::string& db, const std::string& coll, const std::string& id,
                      const Json& data,
                      const std::optional<std::vector<std::string>>& permissions) override {
    return inner_->updateDocument(db, coll, id, data, permissions);
  }
  void deleteDocument(const std::string& db, const std::string& coll,
                      const std::string& id) override {
    inner_->deleteDocument(db, coll, id);
  }
  Json incrementDocumentAttribute(const std::string& db, const std::string& coll,
                                  const std::string& id, const std::string& attribute, double value,
                                  std::optional<double> max) override {
    return inner_->incrementDocumentAttribute(db, coll, id, attribute, value, max);
  }
  Json decrementDocumentAttribute(const std::string& db, const std::string& coll,
                                  const std::string& id, const std::string& attribute, double value,
                                  std::optional<double> min) override {
    return inner_->decrementDocumentAttribute(db, coll, id, attribute, value, min);
  }
  Json createFile(const std::string& bucket, const std::string& id, const std::string& name,
                  const std::string& bytes,
                  const std::optional<std::vector<std::string>>& permissions) override {
    return inner_->createFile(bucket, id, name, bytes, permissions);
  }
  std::string getFileDownload(const std::string& bucket, const std::string& id) override {
    return inner_->getFileDownload(bucket, id);
  }
  void deleteFile(const std::string& bucket, const std::string& id) override {
    inner_->deleteFile(bucket, id);
  }
  Json createExecution(const std::string& functionId, const std::string& body,
                       bool async) override {
    return inner_->createExecution(functionId, body, async);
  }
  Json getExecution(const std::string& functionId, const std::string& executionId) override {
    return inner_->getExecution(functionId, executionId);
  }
  std::shared_ptr<backend::Subscription> subscribe(const std::vector<std::string>& channels,
                                                   backend::RealtimeCallback callback) override {
    // Events go from the inner client straight to the callback and do not pass through here.
    return inner_->subscribe(channels, std::move(callback));
  }
  Json createEmailPasswordSession(const std::string& email, const std::string& password) override {
    return inner_->createEmailPasswordSession(email, password);
  }
  Json getAccount() override { return inner_->getAccount(); }
  void deleteSession(const std::string& sessionId) override { inner_->deleteSession(sessionId); }
  // Team and membership listings stay out of the log; lists() knows document listings only.
  Json listTeams(const std::vector<std::string>& queries) override {
    return inner_->listTeams(queries);
  }
  Json listMemberships(const std::string& teamId,
                       const std::vector<std::string>& queries) override {
    return inner_->listMemberships(teamId, queries);
  }

 private:
  std::shared_ptr<backend::BackendClient> inner_;
  // Mutable so that the const lists() can lock it.
  mutable std::mutex mutex_;
  std::vector<ListCall> lists_;
};

}  // namespace korvanto::test
