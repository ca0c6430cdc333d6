#pragma once
// The shop's workers: accounts in the shop's team, kept by the user-management
// function, with their profile pictures.
#include <optional>
#include <string>

#include "packages/branch_repository/models/branch.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/store_repository/models/store.h"
#include "packages/worker_repository/models/worker.h"

namespace korvanto {

class WorkerRepository {
 public:
  virtual ~WorkerRepository() = default;
  // All workers with their pictures; total 0 when the function refuses.
  virtual PagedResult<Worker> listWorkers(const Store& store) = 0;
  virtual Worker createWorker(const Worker& worker, const std::string& password, const Store& store,
                              const Branch& branch, const std::optional<std::string>& picture) = 0;
  // An empty password keeps the old one.
  virtual Worker updateWorker(const Worker& worker, const Store& store, const Branch& branch,
                              bool removedImage, const std::string& password,
                              const std::optional<std::string>& picture) = 0;
  virtual void deleteWorker(const Worker& worker) = 0;
};

}  // namespace korvanto
