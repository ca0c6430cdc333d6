#pragma once
// A shop with a job repository on a client that counts calls and can refuse one kind
// of write, as a lost connection would.
#include <atomic>
#include <functional>
#include <mutex>

#include "functions/shop_fixture.h"
#include "packages/job_repository/appwrite_job_repository.h"

namespace korvanto::test {

class EdgeClient : public backend::BackendClient {
 public:
  explicit EdgeClient(std::shared_ptr<backend::BackendClient> inner) : inner_(std::move(inner)) {}

  // Called before every document write with (collection, "create"/"update"); throwing
  // from it fails that write before it reaches the backend.
  std::function<void(const std::string&, const std::string&)> beforeWrite;
  std::atomic<int> statusReads{0};
  std::atomic<int> jobLists{0};

  backend::DocumentList listDocuments(const std::string& db, const std::string& coll,
                                      const std::vector<std::string>& q) override {
    if (coll == ids::jobs) ++jobLists;
    return inner_->listDocuments(db, coll, q);
  }
  Json getDocument(const std::string& db, const std::string& coll, const std::string& id,
                   const std::vector<std::string>& q) override {
    if (coll == ids::statuses) ++statusReads;
    return inner_->getDocument(db, coll, id, q);
  }
  Json createDocument(const std::string& db, const std::string& coll, const std::string& id,
                      const Json& data, const std::optional<std::vector<std::string>>& p) override {
    if (beforeWrite) beforeWrite(coll, "create");
    return inner_->createDocument(db, coll, id, data, p);
  }
  Json updateDocument(const std::string& db, const std::string& coll, const std::string& id,
                      const Json& data, const std::optional<std::vector<std::string>>& p) override {
    if (beforeWrite) beforeWrite(coll, "update");
    return inner_->updateDocument(db, coll, id, data, p);
  }
  void deleteDocument(const std::string& db, const std::string& coll,
                      const std::string& id) override {
    inner_->deleteDocument(db, coll, id);
  }
  Json incrementDocumentAttribute(const std::string& db, const std::string& coll,
                                  const std::string& id, const std::string& a, double v,
                                  std::optional<double> m) override {
    return inner_->incrementDocumentAttribute(db, coll, id, a, v, m);
  }
  Json decrementDocumentAttribute(const std::string& db, const std::string& coll,
                                  const std::string& id, const std::string& a, double v,
                                  std::optional<double> m) override {
    return inner_->decrementDocumentAttribute(db, coll, id, a, v, m);
  }
  Json createFile(const std::string& b, const std::string& id, const std::string& n,
                  const std::string& bytes,
                  const std::optional<std::vector<std::string>>& p) override {
    return inner_->createFile(b, id, n, bytes, p);
  }
  std::string getFileDownload(const std::string& b, const std::string& id) override {
    return inner_->getFileDownload(b, id);
  }
  void deleteFile(const std::string& b, const std::string& id) override {
    inner_->deleteFile(b, id);
  }
  // The job save writes the job, and claims places, through the server's serial steps:
  // beforeWrite sees those writes as well.
  Json createExecution(const std::string& f, const std::string& body, bool async) override {
    if (beforeWrite && f == ids::serialStepsFunction) {
      const Json request = Json::parse(body, nullptr, false);
      const std::string action = request.value("action", std::string());
      if (action == "commitJobSave" && request.contains("job"))
        beforeWrite(ids::jobs, request["job"].value("create", false) ? "create" : "update");
      else if (action == "takeStoragePlace")
        beforeWrite(ids::storagePlaces, "update");
    }
    return inner_->createExecution(f, body, async);
  }
  Json getExecution(const std::string& f, const std::string& e) override {
    return inner_->getExecution(f, e);
  }
  std::shared_ptr<backend::Subscription> subscribe(const std::vector<std::string>& c,
                                                   backend::RealtimeCallback cb) override {
    return inner_->subscribe(c, std::move(cb));
  }
  Json createEmailPasswordSession(const std::string& e, const std::string& p) override {
    return inner_->createEmailPasswordSession(e, p);
  }
  Json getAccount() override { return inner_->getAccount(); }
  void deleteSession(const std::string& s) override { inner_->deleteSession(s); }
  Json listTeams(const std::vector<std::string>& q) override { return inner_->listTeams(q); }
  Json listMemberships(const std::string& t, const std::vector<std::string>& q) override {
    return inner_->listMemberships(t, q);
  }

 private:
  std::shared_ptr<backend::BackendClient> inner_;
};

class JobTest : public ShopTest {
 protected:
  std::shared_ptr<EdgeClient> edge;
  std::unique_ptr<AppwriteJobRepository> repo;

  void SetUp() override {
    ShopTest::SetUp();
    cache().remove(kStatusCacheKey);
    edge = std::make_shared<EdgeClient>(user);
    repo = std::make_unique<AppwriteJobRepository>(edge);
  }
  void TearDown() override {
    repo.reset();
    cache().remove(kStatusCacheKey);
    ShopTest::TearDown();
  }

  Json create(const char* collection, const Json& data) {
    return server->createDocument(shopDb, collection, "unique()", data, std::nullopt);
  }
  Json get(const char* collection, const std::string& id) {
    return server->getDocument(shopDb, collection, id, {});
  }

  Status status(const std::string& name, long long index,
                StatusType type = StatusType::defaultStatus, bool notification = false) {
    Status s;
    s.name = name;
    s.index = index;
    s.type = type;
    s.notification = notification;
    return Status::fromEntity(StatusEntity::fromJson(create(ids::statuses, s.toEntity().toJson())));
  }

  // A stored job with the given fields.
  Job storedJob(Job job) {
    return Job::fromEntity(JobEntity::fromJson(create(ids::jobs, job.toEntity().toJson())));
  }
};

inline Job jobWith(const std::string& number, const std::string& modell = "iPhone 12") {
  Job j;
  j.number = number;
  j.modell = modell;
  j.manufacturer = "Apple";
  j.customer = "Erika Muster";
  j.historie = std::vector<JobHistorie>{};
  return j;
}

}  // namespace korvanto::test
