/*
 * Declares the worker repository that works on an Appwrite backend. Accounts go through the
 * functions service, picture files through storage, and the list joining the two through the store
 * repository, all three built on one client. Creating and deleting a worker end with the optional
 * statistics callback; an edit does not run it.
 */
#pragma once
#include <functional>

#include "packages/store_repository/appwrite_store_repository.h"
#include "packages/worker_repository/worker_repo.h"
#include "platform/backend/backend.h"

namespace korvanto {

class AppwriteWorkerRepository : public WorkerRepository {
 public:
  // Recalculates the worker statistics after a worker is created or deleted.
  using StatisticsRecalculation = std::function<void()>;

  // Without a callback the member stays empty, and recalculate then does nothing.
  explicit AppwriteWorkerRepository(const std::shared_ptr<backend::BackendClient>& client,
                                    StatisticsRecalculation recalculate = {})
      : functions_(client),
        storage_(client),
        stores_(client),
        recalculate_(std::move(recalculate)) {}

  PagedResult<Worker> listWorkers(const Store& store) override;
  Worker createWorker(const Worker& worker, const std::string& password, const Store& store,
                      const Branch& branch, const std::optional<std::string>& picture) override;
  Worker updateWorker(const Worker& worker, const Store& store, const Branch& branch,
                      bool removedImage, const std::string& password,
                      const std::optional<std::string>& picture,
                      const std::optional<WorkerAccount>& base = std::nullopt) override;
  void deleteWorker(const Worker& worker) override;

 private:
  backend::Functions functions_;
  backend::Storage storage_;
  // Used for the store's picture list, which says which file belongs to which worker.
  AppwriteStoreRepository stores_;
  StatisticsRecalculation recalculate_;

  Json call(const Json& body);
  // An edit's reply; a refusal for fields changed elsewhere as frame::ChangedElsewhere.
  Json callEdit(const Json& body, const WorkerAccount& opened);
  // Gives the new file's id; the caller still has to enter it in the store's picture list.
  std::string uploadPicture(const std::string& workerId, const std::string& bytes);
  void recalculate();
};

}  // namespace korvanto
