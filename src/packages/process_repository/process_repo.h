#pragma once
// The job handling kinds of the shop's catalogue; at most one is the main one.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/utils/save_csv_file.h"
#include "packages/process_repository/models/process.h"
#include "packages/repository_frame/repository_frame.h"

namespace korvanto {

class ProcessRepository {
 public:
  virtual ~ProcessRepository() = default;
  virtual std::vector<Process> listAllProcesses() = 0;
  virtual PagedResult<Process> listProcesses(long long offset) = 0;
  virtual PagedResult<Process> queryProcesses(const std::string& searchText,
                                              long long offset = 0) = 0;
  virtual Process getProcessById(const std::string& id) = 0;
  // With main set, every other main process is set to not main first.
  virtual Process createProcess(const Process& process) = 0;
  // With base (the process as the editor opened it) only what the editor changed is
  // written; frame::ChangedElsewhere when a field it changed was changed meanwhile.
  virtual Process updateProcess(const Process& process,
                                const std::optional<Process>& base = std::nullopt) = 0;
  virtual void deleteProcess(const Process& process) = 0;
  // Each change of the collection; an empty element when the document cannot be read.
  // The listener runs on the backend's dispatcher thread.
  [[nodiscard]] virtual frame::StreamSubscription process(
      std::function<void(std::optional<Process>)> listener) = 0;
  virtual std::vector<CsvRow> generateCsvRows() = 0;
  // The processes with main set (at most 100).
  virtual std::vector<Process> getMainProcesses() = 0;
  // The main process, or the one with the lowest index when none is main.
  virtual Process getMainProcess() = 0;
};

}  // namespace korvanto
