/*
 * Reads and writes the shop's statuses through one shared collection access, which carries the
 * collection id and the order by index. That object is built without a connection; the methods
 * pass in this repository's database or realtime handle with each call. The lookups for the first,
 * last and KVA status go past it and query for a single document, using it only to turn the result
 * into a Status.
 */
#include "packages/status_repository/appwrite_status_repository.h"

#include <stdexcept>

#include "core/store_context.h"
#include "packages/repository_frame/collection_access.h"
#include "packages/repository_frame/generate_filters.h"

namespace korvanto {

namespace Query = backend::Query;

namespace {
// The static is built on the first call and then shared by all instances of the repository.
const frame::CollectionAccess<Status, StatusEntity>& statuses() {
  static const frame::CollectionAccess<Status, StatusEntity> c(ids::statuses,
                                                               {Query::orderAsc("index")});
  return c;
}
}  // namespace

std::vector<Status> AppwriteStatusRepository::listAllStatus() {
  return statuses().listAll(databases_);
}

PagedResult<Status> AppwriteStatusRepository::listStatus(long long offset) {
  return statuses().list(databases_, offset);
}

PagedResult<Status> AppwriteStatusRepository::queryStatus(const std::string& searchText,
                                                          long long offset) {
  return statuses().query(databases_, catalogueFilters(searchText), offset);
}

Status AppwriteStatusRepository::getStatusById(const std::string& id) {
  return statuses().get(databases_, id);
}

Status AppwriteStatusRepository::createStatus(const Status& status) {
  return statuses().create(databases_, status.toEntity().toJson());
}

Status AppwriteStatusRepository::updateStatus(const Status& status,
                                              const std::optional<Status>& base) {
  // With a base, the old and the new version both go to save. Without one, every field toJson
  // writes is sent, changed or not.
  if (base) return statuses().save(databases_, status.id, *base, status);
  return statuses().update(databases_, status.id, status.toEntity().toJson());
}

void AppwriteStatusRepository::deleteStatus(const Status& status) {
  statuses().remove(databases_, status.id);
}

frame::StreamSubscription AppwriteStatusRepository::status(
    std::function<void(std::optional<Status>)> listener) {
  return statuses().stream(realtime_, std::move(listener));
}

std::vector<CsvRow> AppwriteStatusRepository::generateCsvRows() {
  // The rows follow the index order, since they are made from the full list.
  return Status::toCsvRows(listAllStatus());
}

// Callers supply the limit and the order, which decide what counts as first. An empty result
// throws with the given message, as front() on an empty list is undefined.
Status AppwriteStatusRepository::first(const std::vector<std::string>& queries,
                                       const char* missing) {
  auto list = databases_.listDocuments(StoreContext::databaseId(), ids::statuses, queries);
  if (list.documents.empty()) throw std::runtime_error(missing);
  return statuses().read(list.documents.front());
}

Status AppwriteStatusRepository::getLastStatus() {
  // Descending order puts the highest index in front: of 0, 1 and 5 it returns 5.
  return first({Query::limit(1), Query::orderDesc("index")}, "Es ist kein Status angelegt.");
}

Status AppwriteStatusRepository::getFirstStatus() {
  return first({Query::limit(1), Query::orderAsc("index")}, "Es ist kein Status angelegt.");
}

Status AppwriteStatusRepository::getKVAStauts() {
  // If several statuses have this type, the one with the lowest index is taken, such as 4 out of 4
  // and 7.
  return first({Query::limit(1), Query::orderAsc("index"), Query::equal("type", 1)},
               "Es ist kein Status vom Typ „KVA angefordert“ angelegt.");
}

}  // namespace korvanto
