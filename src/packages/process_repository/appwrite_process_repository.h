#pragma once
#include "packages/process_repository/process_repo.h"
#include "platform/backend/backend.h"

namespace korvanto {

// Processes in the shop's database, ordered by index.
class AppwriteProcessRepository : public ProcessRepository {
 public:
  explicit AppwriteProcessRepository(const std::shared_ptr<backend::BackendClient>& client)
      : AppwriteProcessRepository(backend::Databases(client), backend::Realtime(client)) {}
  AppwriteProcessRepository(backend::Databases databases, backend::Realtime realtime)
      : databases_(std::move(databases)), realtime_(std::move(realtime)) {}

  std::vector<Process> listAllProcesses() override;
  PagedResult<Process> listProcesses(long long offset) override;
  PagedResult<Process> queryProcesses(const std::string& searchText, long long offset = 0) override;
  Process getProcessById(const std::string& id) override;
  Process createProcess(const Process& process) override;
  Process updateProcess(const Process& process,
                        const std::optional<Process>& base = std::nullopt) override;
  void deleteProcess(const Process& process) override;
  frame::StreamSubscription process(std::function<void(std::optional<Process>)> listener) override;
  std::vector<CsvRow> generateCsvRows() override;
  std::vector<Process> getMainProcesses() override;
  Process getMainProcess() override;

 private:
  // Sets every main process other than keepId to not main, one after the other.
  void demoteMainProcesses(const std::string& keepId);
  void demoteOtherMainProcesses(const std::string& keepId);
  backend::Databases databases_;
  backend::Realtime realtime_;
};

}  // namespace korvanto
