#include "packages/process_repository/appwrite_process_repository.h"

#include <stdexcept>

#include "core/logger.h"
#include "core/store_context.h"
#include "packages/repository_frame/collection_access.h"
#include "packages/repository_frame/generate_filters.h"

namespace korvanto {

namespace Query = backend::Query;

namespace {
const frame::CollectionAccess<Process, ProcessEntity>& processes() {
  static const frame::CollectionAccess<Process, ProcessEntity> c(ids::processes,
                                                                 {Query::orderAsc("index")});
  return c;
}
}  // namespace

std::vector<Process> AppwriteProcessRepository::listAllProcesses() {
  return processes().listAll(databases_);
}

PagedResult<Process> AppwriteProcessRepository::listProcesses(long long offset) {
  return processes().list(databases_, offset);
}

PagedResult<Process> AppwriteProcessRepository::queryProcesses(const std::string& searchText,
                                                               long long offset) {
  return processes().query(databases_, catalogueFilters(searchText), offset);
}

Process AppwriteProcessRepository::getProcessById(const std::string& id) {
  return processes().get(databases_, id);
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
  return processes().create(databases_, process.toEntity().toJson());
}

Process AppwriteProcessRepository::updateProcess(const Process& process) {
  if (process.main) demoteMainProcesses(process.id);
  return processes().update(databases_, process.id, process.toEntity().toJson());
}

void AppwriteProcessRepository::deleteProcess(const Process& process) {
  processes().remove(databases_, process.id);
}

frame::StreamSubscription AppwriteProcessRepository::process(
    std::function<void(std::optional<Process>)> listener) {
  return processes().stream(realtime_, std::move(listener));
}

std::vector<CsvRow> AppwriteProcessRepository::generateCsvRows() {
  return Process::toCsvRows(listAllProcesses());
}

std::vector<Process> AppwriteProcessRepository::getMainProcesses() {
  auto list =
      databases_.listDocuments(StoreContext::databaseId(), ids::processes,
                               {Query::limit(frame::kFullListPage), Query::equal("main", true)});
  return frame::toPaged<Process>(list, processes().read).items;
}

Process AppwriteProcessRepository::getMainProcess() {
  try {
    auto list = databases_.listDocuments(StoreContext::databaseId(), ids::processes,
                                         {Query::equal("main", true)});
    if (list.documents.empty()) throw std::runtime_error("keine Abwicklung mit main");
    return processes().read(list.documents.front());
  } catch (const std::exception& e) {
    logger().e("Kein Main Abwicklung gefunden ", e);
  }
  auto list = databases_.listDocuments(StoreContext::databaseId(), ids::processes,
                                       {Query::orderAsc("index"), Query::limit(1)});
  if (list.documents.empty()) throw std::runtime_error("Es ist keine Abwicklung angelegt.");
  return processes().read(list.documents.front());
}

}  // namespace korvanto
