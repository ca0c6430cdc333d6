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
  // An empty password keeps the old one. With base (the worker as the editor opened it)
  // only the fields changed since are written, and a field changed at another place as
  // well throws frame::ChangedElsewhere (attributes: the keys; stored: the stored
  // WorkerAccount form) with nothing written. Gives the worker as stored.
  virtual Worker updateWorker(const Worker& worker, const Store& store, const Branch& branch,
                              bool removedImage, const std::string& password,
                              const std::optional<std::string>& picture,
                              const std::optional<WorkerAccount>& base = std::nullopt) = 0;
  virtual void deleteWorker(const Worker& worker) = 0;
};

}  // namespace korvanto
