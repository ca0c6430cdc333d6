#pragma once
// The job handling types: list and editor containers. The editor keeps the standard
// switch in its state.
#include <memory>

#include "components/catalogue/catalogue_editor_bloc.h"
#include "components/catalogue/catalogue_list_bloc.h"
#include "packages/process_repository/process_repo.h"

namespace korvanto {

struct ProcessChoices {
  bool main = false;
  bool operator==(const ProcessChoices&) const = default;
};

// The standard switch flipped; the status stays.
struct ChangeMain {
  bool main = false;
};

struct ProcessRow {
  using Record = Process;
  using Repository = ProcessRepository;
  using Extra = ProcessChoices;
  using Change = ChangeMain;
  static const CatalogueTexts& texts();
  static PagedResult<Process> list(ProcessRepository& r, long long offset) {
    return r.listProcesses(offset);
  }
  static PagedResult<Process> query(ProcessRepository& r, const std::string& text,
                                    long long offset) {
    return r.queryProcesses(text, offset);
  }
  static frame::StreamSubscription watch(ProcessRepository& r,
                                         std::function<void(std::optional<Process>)> fn) {
    return r.process(std::move(fn));
  }
  static std::vector<CsvRow> csvRows(ProcessRepository& r) { return r.generateCsvRows(); }
  static Process create(ProcessRepository& r, const Process& p) { return r.createProcess(p); }
  static Process update(ProcessRepository& r, const Process& p,
                        const std::optional<Process>& before) {
    return r.updateProcess(p, before);
  }
  static void remove(ProcessRepository& r, const Process& p) { r.deleteProcess(p); }
  static ProcessChoices extraFor(const std::optional<Process>& p) {
    return {.main = p ? p->main : false};
  }
  static void apply(ProcessChoices& choices, const ChangeMain& change) { choices.main = change.main; }
};

using ProcessStatus = CatalogueListStatus;
using ProcessState = CatalogueListState<Process>;
using ProcessSubscribe = CatalogueSubscribe;
using LoadProcess = CatalogueLoad;
using ExportCsvProcess = CatalogueExportCsv;
using ProcessBloc = CatalogueListBloc<ProcessRow>;

using AddProcessStatus = CatalogueEditorStatus;
using AddProcessState = CatalogueEditorState<Process, ProcessChoices>;
using AddProcess = CatalogueAdd<Process>;
using EditProcess = CatalogueEdit<Process>;
using DeleteProcess = CatalogueDelete<Process>;
using AddProcessBloc = CatalogueEditorBloc<ProcessRow>;

inline std::shared_ptr<ProcessBloc> startProcessBloc(std::shared_ptr<ProcessRepository> repository) {
  return startCatalogueBloc<ProcessBloc>(std::move(repository));
}

}  // namespace korvanto
