/*
 * Binds the status record and its repository to the shared catalogue list and editor templates.
 * StatusRow is the traits type both templates take: its functions are static and work on the
 * repository or choices passed in, so it holds no state of its own. For the editor it also names
 * StatusChoices as the extra state and ChangeStatusValue as the event that alters it, with apply
 * taking the one into the other.
 */
#pragma once
// The job statuses: list and editor containers. The editor keeps the type, colour and
// switches chosen before the first save in its state.
#include <QColor>
#include <cstdint>
#include <memory>

#include "components/catalogue/catalogue_editor_bloc.h"
#include "components/catalogue/catalogue_list_bloc.h"
#include "packages/status_repository/status_repo.h"

namespace korvanto {

// The editor's choices besides the typed fields.
struct StatusChoices {
  StatusType type = StatusType::defaultStatus;
  bool automaticNotification = false;
  bool internal = true;
  bool external = true;
  // Empty means no colour was chosen, which is not the same as 0, a fully transparent black in
  // ARGB.
  std::optional<std::uint32_t> color;  // ARGB; once chosen it stays
  // Compares all five members, and a member added later joins the comparison by itself.
  bool operator==(const StatusChoices&) const = default;
};

// Every field it carries replaces the state's; the status stays.
struct ChangeStatusValue {
  // An optional bool keeps "not carried" apart from false, so a change can switch something off
  // without touching the other fields.
  std::optional<bool> automaticNotification;
  std::optional<StatusType> type;
  std::optional<std::uint32_t> color;
  std::optional<bool> internal;
  std::optional<bool> external;
};

struct StatusRow {
  using Record = Status;
  using Repository = StatusRepository;
  using Extra = StatusChoices;
  using Change = ChangeStatusValue;
  static const CatalogueTexts& texts();
  static PagedResult<Status> list(StatusRepository& r, long long offset) {
    return r.listStatus(offset);
  }
  static PagedResult<Status> query(StatusRepository& r, const std::string& text,
                                   long long offset) {
    return r.queryStatus(text, offset);
  }
  static frame::StreamSubscription watch(StatusRepository& r,
                                         std::function<void(std::optional<Status>)> fn) {
    return r.status(std::move(fn));
  }
  static std::vector<CsvRow> csvRows(StatusRepository& r) { return r.generateCsvRows(); }
  static Status create(StatusRepository& r, const Status& s) { return r.createStatus(s); }
  static Status update(StatusRepository& r, const Status& s, const std::optional<Status>& before) {
    return r.updateStatus(s, before);
  }
  static void remove(StatusRepository& r, const Status& s) { r.deleteStatus(s); }
  static StatusChoices extraFor(const std::optional<Status>& s);
  static void apply(StatusChoices& choices, const ChangeStatusValue& change);
};

using StatusStatus = CatalogueListStatus;
using StatusState = CatalogueListState<Status>;
using StatusSubscribe = CatalogueSubscribe;
using LoadStatus = CatalogueLoad;
using ExportCsvStatus = CatalogueExportCsv;
using StatusBloc = CatalogueListBloc<StatusRow>;

using AddStatusStatus = CatalogueEditorStatus;
using AddStatusState = CatalogueEditorState<Status, StatusChoices>;
using AddStatus = CatalogueAdd<Status>;
using EditStatus = CatalogueEdit<Status>;
using DeleteStatus = CatalogueDelete<Status>;
using AddStatusBloc = CatalogueEditorBloc<StatusRow>;

// The pointer is taken by value and moved on, so a caller that still needs the repository passes a
// copy.
inline std::shared_ptr<StatusBloc> startStatusBloc(std::shared_ptr<StatusRepository> repository) {
  return startCatalogueBloc<StatusBloc>(std::move(repository));
}

}  // namespace korvanto
