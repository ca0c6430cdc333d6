#include "packages/process_repository/appwrite_process_repository.h"

#include <stdexcept>

#include "core/logger.h"
#include "core/store_context.h"
#include "packages/file_handling_repository/models/csv_rows.h"
#include "packages/repository_frame/generate_filters.h"

namespace korvanto {

namespace Query = backend::Query;

namespace {
Process read(const Json& document) { return Process::fromEntity(ProcessEntity::fromJson(document)); }
const std::vector<std::string>& order() {
  static const std::vector<std::string> o{Query::orderAsc("index")};
  return o;
}
}  // namespace

std::vector<Process> AppwriteProcessRepository::listAllProcesses() {
  std::vector<Process> out;
  for (const auto& d : frame::listAllDocuments(databases_, StoreContext::databaseId(), ids::processes, order(),
                                               frame::StopRule::untilTotal))
    out.push_back(read(d));
  return out;
}

PagedResult<Process> AppwriteProcessRepository::listProcesses(long long offset) {
  auto list = databases_.listDocuments(StoreContext::databaseId(), ids::processes,
                                       {Query::limit(frame::kPageSize), Query::offset(offset), Query::orderAsc("index")});
  return frame::toPaged<Process>(list, read);
}

PagedResult<Process> AppwriteProcessRepository::queryProcesses(const std::string& searchText, long long offset) {
  auto queries = frame::searchQueries(frame::kPageSize, offset, order(), catalogueFilters(searchText));
  return frame::toPaged<Process>(databases_.listDocuments(StoreContext::databaseId(), ids::processes, queries), read);
}

Process AppwriteProcessRepository::getProcessById(const std::string& id) {
  return read(databases_.getDocument(StoreContext::databaseId(), ids::processes, id));
}

void AppwriteProcessRepository::demoteMainProcesses(const std::string& keepId) {
  for (const auto& p : getMainProcesses()) {
    if (!keepId.empty() && p.id == keepId) continue;
    Process demoted = p;
    demoted.main = false;
    updateProcess(demoted);
  }
}

Process AppwriteProcessRepository::createProcess(const Process& process) {
  if (process.main) demoteMainProcesses("");
  return read(
      databases_.createDocument(StoreContext::databaseId(), ids::processes, "unique()", process.toEntity().toJson()));
}

Process AppwriteProcessRepository::updateProcess(const Process& process) {
  if (process.main) demoteMainProcesses(process.id);
  return read(databases_.updateDocument(StoreContext::databaseId(), ids::processes, process.id,
                                        process.toEntity().toJson()));
}

void AppwriteProcessRepository::deleteProcess(const Process& process) {
  databases_.deleteDocument(StoreContext::databaseId(), ids::processes, process.id);
}

void AppwriteProcessRepository::process(std::function<void(std::optional<Process>)> listener) {
  subscription_.keep(frame::mappedStream<Process>(
      realtime_, frame::collectionChannel(StoreContext::databaseId(), ids::processes), read, std::move(listener)));
}

void AppwriteProcessRepository::cancelSubscription() { subscription_.cancel(); }

std::vector<CsvRow> AppwriteProcessRepository::generateCsvRows() { return processCsvRows(listAllProcesses()); }

std::vector<Process> AppwriteProcessRepository::getMainProcesses() {
  auto list = databases_.listDocuments(StoreContext::databaseId(), ids::processes,
                                       {Query::limit(frame::kFullListPage), Query::equal("main", true)});
  return frame::toPaged<Process>(list, read).items;
}

Process AppwriteProcessRepository::getMainProcess() {
  try {
    auto list = databases_.listDocuments(StoreContext::databaseId(), ids::processes, {Query::equal("main", true)});
    if (list.documents.empty()) throw std::runtime_error("keine Abwicklung mit main");
    return read(list.documents.front());
  } catch (const std::exception& e) {
    logger().e("Kein Main Abwicklung gefunden ", e);
  }
  auto list = databases_.listDocuments(StoreContext::databaseId(), ids::processes,
                                       {Query::orderAsc("index"), Query::limit(1)});
  if (list.documents.empty()) throw std::runtime_error("Es ist keine Abwicklung angelegt.");
  return read(list.documents.front());
}

}  // namespace korvanto
