#include "packages/status_repository/appwrite_status_repository.h"

#include <stdexcept>

#include "core/store_context.h"
#include "packages/file_handling_repository/models/csv_rows.h"
#include "packages/repository_frame/generate_filters.h"

namespace korvanto {

namespace Query = backend::Query;

namespace {
Status read(const Json& document) { return Status::fromEntity(StatusEntity::fromJson(document)); }
const std::vector<std::string>& order() {
  static const std::vector<std::string> o{Query::orderAsc("index")};
  return o;
}
}  // namespace

std::vector<Status> AppwriteStatusRepository::listAllStatus() {
  std::vector<Status> out;
  for (const auto& d : frame::listAllDocuments(databases_, StoreContext::databaseId(), ids::statuses, order(),
                                               frame::StopRule::untilTotal))
    out.push_back(read(d));
  return out;
}

PagedResult<Status> AppwriteStatusRepository::listStatus(long long offset) {
  auto list = databases_.listDocuments(StoreContext::databaseId(), ids::statuses,
                                       {Query::limit(frame::kPageSize), Query::offset(offset), Query::orderAsc("index")});
  return frame::toPaged<Status>(list, read);
}

PagedResult<Status> AppwriteStatusRepository::queryStatus(const std::string& searchText, long long offset) {
  auto queries = frame::searchQueries(frame::kPageSize, offset, order(), catalogueFilters(searchText));
  return frame::toPaged<Status>(databases_.listDocuments(StoreContext::databaseId(), ids::statuses, queries), read);
}

Status AppwriteStatusRepository::getStatusById(const std::string& id) {
  return read(databases_.getDocument(StoreContext::databaseId(), ids::statuses, id));
}

Status AppwriteStatusRepository::createStatus(const Status& status) {
  return read(
      databases_.createDocument(StoreContext::databaseId(), ids::statuses, "unique()", status.toEntity().toJson()));
}

Status AppwriteStatusRepository::updateStatus(const Status& status) {
  return read(
      databases_.updateDocument(StoreContext::databaseId(), ids::statuses, status.id, status.toEntity().toJson()));
}

void AppwriteStatusRepository::deleteStatus(const Status& status) {
  databases_.deleteDocument(StoreContext::databaseId(), ids::statuses, status.id);
}

void AppwriteStatusRepository::status(std::function<void(std::optional<Status>)> listener) {
  subscription_.keep(frame::mappedStream<Status>(
      realtime_, frame::collectionChannel(StoreContext::databaseId(), ids::statuses), read, std::move(listener)));
}

void AppwriteStatusRepository::cancelSubscription() { subscription_.cancel(); }

std::vector<CsvRow> AppwriteStatusRepository::generateCsvRows() { return statusCsvRows(listAllStatus()); }

Status AppwriteStatusRepository::first(const std::vector<std::string>& queries, const char* missing) {
  auto list = databases_.listDocuments(StoreContext::databaseId(), ids::statuses, queries);
  if (list.documents.empty()) throw std::runtime_error(missing);
  return read(list.documents.front());
}

Status AppwriteStatusRepository::getLastStatus() {
  return first({Query::limit(1), Query::orderDesc("index")}, "Es ist kein Status angelegt.");
}

Status AppwriteStatusRepository::getFirstStatus() {
  return first({Query::limit(1), Query::orderAsc("index")}, "Es ist kein Status angelegt.");
}

Status AppwriteStatusRepository::getKVAStauts() {
  return first({Query::limit(1), Query::orderAsc("index"), Query::equal("type", 1)},
               "Es ist kein Status vom Typ \"KVA angefordert\" angelegt.");
}

}  // namespace korvanto
