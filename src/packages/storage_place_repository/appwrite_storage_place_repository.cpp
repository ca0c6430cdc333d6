#include "packages/storage_place_repository/appwrite_storage_place_repository.h"

#include "core/store_context.h"
#include "packages/repository_frame/generate_filters.h"
#include "packages/repository_frame/serial_steps.h"

namespace korvanto {

namespace Query = backend::Query;

namespace {
StoragePlace readStoragePlace(const Json& document) {
  return StoragePlace::fromEntity(StoragePlaceEntity::fromJson(document));
}

const std::string& orderByIndex() {
  static const std::string o = Query::orderAsc("index");
  return o;
}

std::vector<std::string> branchFilter(const std::optional<std::string>& branchId,
                                      bool showAllBranches) {
  if (showAllBranches) return {};
  std::vector<std::string> any;
  if (branchId) any.push_back(Query::contains("branchID", *branchId));
  any.push_back(Query::isNull("branchID"));
  any.push_back(Query::equal("branchID", ""));
  return {Query::or_(any)};
}
}  // namespace

PagedResult<StoragePlace> AppwriteStoragePlaceRepository::listStoragePlaces(
    const std::optional<std::string>& branchId, long long offset, bool showAllBranches) {
  std::vector<std::string> queries{Query::limit(frame::kPageSize), Query::offset(offset)};
  for (auto& f : branchFilter(branchId, showAllBranches)) queries.push_back(std::move(f));
  queries.push_back(orderByIndex());
  return frame::toPaged<StoragePlace>(
      databases_.listDocuments(StoreContext::databaseId(), ids::storagePlaces, queries),
      readStoragePlace);
}

PagedResult<StoragePlace> AppwriteStoragePlaceRepository::queryStoragePlaces(
    const std::string& searchText, const std::optional<std::string>& branchId, bool showAllBranches,
    const StoragePlaceQuery& options) {
  std::vector<std::string> fixed = branchFilter(branchId, showAllBranches);
  if (options.showOnlyFree) {
    std::vector<std::string> free{Query::isNull("jobID"), Query::equal("jobID", "")};
    if (options.currentJobId) free.push_back(Query::equal("jobID", *options.currentJobId));
    fixed.push_back(Query::or_(free));
  }
  fixed.push_back(orderByIndex());
  auto queries =
      frame::searchQueries(frame::kPageSize, options.offset, fixed, catalogueFilters(searchText));
  if (options.specificGroup)
    queries.push_back(Query::or_({Query::contains("allowedGroups", *options.specificGroup),
                                  Query::equal("allGroups", true)}));
  return frame::toPaged<StoragePlace>(
      databases_.listDocuments(StoreContext::databaseId(), ids::storagePlaces, queries),
      readStoragePlace);
}

std::vector<StoragePlace> AppwriteStoragePlaceRepository::listAllStoragePlaces() {
  std::vector<StoragePlace> out;
  for (const auto& d :
       frame::listAllDocuments(databases_, StoreContext::databaseId(), ids::storagePlaces,
                               {orderByIndex()}, frame::StopRule::untilTotal))
    out.push_back(readStoragePlace(d));
  return out;
}

std::vector<CsvRow> AppwriteStoragePlaceRepository::generateCsvRows() {
  return StoragePlace::toCsvRows(listAllStoragePlaces());
}

frame::StreamSubscription AppwriteStoragePlaceRepository::storagePlace(
    std::function<void(std::optional<StoragePlace>)> listener) {
  return frame::StreamSubscription(frame::mappedStream<StoragePlace>(
      realtime_, frame::collectionChannel(StoreContext::databaseId(), ids::storagePlaces),
      readStoragePlace, std::move(listener)));
}

StoragePlace AppwriteStoragePlaceRepository::getStoragePlaceById(const std::string& id) {
  return readStoragePlace(
      databases_.getDocument(StoreContext::databaseId(), ids::storagePlaces, id));
}

StoragePlace AppwriteStoragePlaceRepository::createStoragePlace(const StoragePlace& place) {
  return readStoragePlace(databases_.createDocument(StoreContext::databaseId(), ids::storagePlaces,
                                                    "unique()", place.toEntity().toJson()));
}

// The job link is written by jobs taking and freeing the place, never by the editor: its
// copy may be older than a job that took or freed the place meanwhile.
StoragePlace AppwriteStoragePlaceRepository::updateStoragePlace(const StoragePlace& place) {
  Json changes = place.toEntity().toJson();
  changes.erase("jobID");
  changes.erase("connectedJob");
  return readStoragePlace(databases_.updateDocument(StoreContext::databaseId(), ids::storagePlaces,
                                                    place.id, changes));
}

void AppwriteStoragePlaceRepository::deleteStoragePlace(const StoragePlace& place) {
  databases_.deleteDocument(StoreContext::databaseId(), ids::storagePlaces, place.id);
}

// A claim: the place goes to the job only while it is free or already the job's, so of
// two jobs taking the same place at once one wins and the other gets a German error.
void AppwriteStoragePlaceRepository::useStoragePlace(const std::string& placeId, const Job& job) {
  if (job.id.empty())
    throw std::runtime_error("Ein Lagerplatz kann nur einem Auftrag mit Kennung zugeordnet werden");
  frame::runSerialStep(backend::Functions(databases_.client()), "takeStoragePlace",
                       Json{{"placeId", placeId}, {"jobID", job.id}, {"jobNumber", job.number}});
}

void AppwriteStoragePlaceRepository::freeStoragePlace(const std::string& placeId) {
  databases_.updateDocument(StoreContext::databaseId(), ids::storagePlaces, placeId,
                            Json{{"jobID", nullptr}, {"connectedJob", nullptr}});
}

}  // namespace korvanto
