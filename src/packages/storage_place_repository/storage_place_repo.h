#pragma once
// The storage places that hold the devices of jobs.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/utils/save_csv_file.h"
#include "packages/job_repository/models/job.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/storage_place_repository/models/storage_place.h"

namespace korvanto {

struct StoragePlaceQuery {
  std::optional<std::string>
      currentJobId{};  // with showOnlyFree: the place this job holds counts as free
  long long offset = 0;
  bool showOnlyFree = false;
  std::optional<std::string> specificGroup{};  // only places allowing this device group
};

class StoragePlaceRepository {
 public:
  virtual ~StoragePlaceRepository() = default;
  // Without showAllBranches: the places of the branch and the places of no branch.
  virtual PagedResult<StoragePlace> listStoragePlaces(const std::optional<std::string>& branchId,
                                                      long long offset, bool showAllBranches) = 0;
  virtual PagedResult<StoragePlace> queryStoragePlaces(const std::string& searchText,
                                                       const std::optional<std::string>& branchId,
                                                       bool showAllBranches,
                                                       const StoragePlaceQuery& options = {}) = 0;
  virtual std::vector<StoragePlace> listAllStoragePlaces() = 0;
  virtual std::vector<CsvRow> generateCsvRows() = 0;
  [[nodiscard]] virtual frame::StreamSubscription storagePlace(
      std::function<void(std::optional<StoragePlace>)> listener) = 0;
  virtual StoragePlace getStoragePlaceById(const std::string& id) = 0;
  virtual StoragePlace createStoragePlace(const StoragePlace& place) = 0;
  // Writes everything but the job link, which only jobs change. With base (the place as
  // the editor opened it) only what the editor changed, and frame::ChangedElsewhere when
  // a field it changed was changed meanwhile.
  virtual StoragePlace updateStoragePlace(const StoragePlace& place,
                                          const std::optional<StoragePlace>& base = std::nullopt) = 0;
  // The jobs that name the place lose it (their place and its name are cleared).
  virtual void deleteStoragePlace(const StoragePlace& place) = 0;
  // Links the place to the job while it is free or already the job's; a place held by
  // another job fails with a German text.
  virtual void useStoragePlace(const std::string& placeId, const Job& job) = 0;
  virtual void freeStoragePlace(const std::string& placeId) = 0;
};

}  // namespace korvanto
