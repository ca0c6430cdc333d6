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
    // The switch alone: a name changed elsewhere since the list was read stays.
    processes().update(databases_, p.id, Json{{"main", false}});
  }
}

// The saved type is stored first: a failing store then leaves the other standard type
// as it was instead of leaving none. A failing demotion leaves two standard types,
// which the job editor copes with (it takes the first); it is logged, and the next
// save of a standard type demotes again.
Process AppwriteProcessRepository::createProcess(const Process& process) {
  Process stored = processes().create(databases_, process.toEntity().toJson());
  if (stored.main) demoteOtherMainProcesses(stored.id);
  return stored;
}

Process AppwriteProcessRepository::updateProcess(const Process& process,
                                                 const std::optional<Process>& base) {
  Process stored = base ? processes().save(databases_, process.id, *base, process)
                        : processes().update(databases_, process.id, process.toEntity().toJson());
  if (stored.main) demoteOtherMainProcesses(stored.id);
  return stored;
}

void AppwriteProcessRepository::demoteOtherMainProcesses(const std::string& keepId) {
  try {
    demoteMainProcesses(keepId);
  } catch (const std::exception& e) {
    logger().e("Fehler beim Abwählen der anderen Standardabwicklungen ", e);
  }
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
