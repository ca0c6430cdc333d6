/*
 * Keeps storage places in the database and streams their changes, using one handle for documents
 * and one for realtime messages. Most methods are direct document calls, while useStoragePlace
 * goes through a server step so that checking and taking a place cannot be split by another job.
 */
#pragma once
#include "packages/storage_place_repository/storage_place_repo.h"
#include "platform/backend/backend.h"

namespace korvanto {

// Storage places in the shop's database, ordered by index.
class AppwriteStoragePlaceRepository : public StoragePlaceRepository {
 public:
  // Both handles are built on the same client.
  explicit AppwriteStoragePlaceRepository(const std::shared_ptr<backend::BackendClient>& client)
      : AppwriteStoragePlaceRepository(backend::Databases(client), backend::Realtime(client)) {}
  AppwriteStoragePlaceRepository(backend::Databases databases, backend::Realtime realtime)
      : databases_(std::move(databases)), realtime_(std::move(realtime)) {}

  PagedResult<StoragePlace> listStoragePlaces(const std::optional<std::string>& branchId,
                                              long long offset, bool showAllBranches) override;
  // A whole number among the search words also matches the index; those hits are merged into the
  // page by their position.
  PagedResult<StoragePlace> queryStoragePlaces(const std::string& searchText,
                                               const std::optional<std::string>& branchId,
                                               bool showAllBranches,
                                               const StoragePlaceQuery& options = {}) override;
  std::vector<StoragePlace> listAllStoragePlaces() override;
  std::vector<CsvRow> generateCsvRows() override;
  frame::StreamSubscription storagePlace(
      std::function<void(std::optional<StoragePlace>)> listener) override;
  StoragePlace getStoragePlaceById(const std::string& id) override;
  StoragePlace createStoragePlace(const StoragePlace& place) override;
  StoragePlace updateStoragePlace(const StoragePlace& place,
                                  const std::optional<StoragePlace>& base = std::nullopt) override;
  // Removes the place first, then clears the link in each job that names it.
  void deleteStoragePlace(const StoragePlace& place) override;
  // Throws for a job without an id before anything is sent.
  void useStoragePlace(const std::string& placeId, const Job& job) override;
  void freeStoragePlace(const std::string& placeId) override;

 private:
  backend::Databases databases_;
  backend::Realtime realtime_;
};

}  // namespace korvanto
