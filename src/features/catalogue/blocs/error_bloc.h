#pragma once
// The fault catalogue: list and editor containers. The editor writes index and name
// alone, so repairs counted meanwhile by job saves are kept.
#include <memory>

#include "components/catalogue/catalogue_editor_bloc.h"
#include "components/catalogue/catalogue_list_bloc.h"
#include "packages/error_repository/error_repo.h"

namespace korvanto {

struct ErrorRow : CatalogueRowDefaults {
  using Record = Error;
  using Repository = ErrorRepository;
  static const CatalogueTexts& texts();
  static PagedResult<Error> list(ErrorRepository& r, long long offset) {
    return r.listErrors(frame::kPageSize, offset);
  }
  static PagedResult<Error> query(ErrorRepository& r, const std::string& text, long long offset) {
    return r.queryErrors(text, std::nullopt, offset);
  }
  static frame::StreamSubscription watch(ErrorRepository& r,
                                         std::function<void(std::optional<Error>)> fn) {
    return r.error(std::move(fn));
  }
  static std::vector<CsvRow> csvRows(ErrorRepository& r) { return r.generateCsvRows(); }
  static Error create(ErrorRepository& r, const Error& e) { return r.createError(e); }
  static Error update(ErrorRepository& r, const Error& e, const std::optional<Error>& before) {
    return r.updateErrorIndexAndName(e, before);
  }
  static void remove(ErrorRepository& r, const Error& e) { r.deleteError(e); }
};

using ErrorStatus = CatalogueListStatus;
using ErrorState = CatalogueListState<Error>;
using ErrorSubscribe = CatalogueSubscribe;
using LoadError = CatalogueLoad;
using ExportCsvError = CatalogueExportCsv;
using ErrorBloc = CatalogueListBloc<ErrorRow>;

using AddErrorStatus = CatalogueEditorStatus;
using AddErrorState = CatalogueEditorState<Error>;
using AddError = CatalogueAdd<Error>;
using EditError = CatalogueEdit<Error>;
using DeleteError = CatalogueDelete<Error>;
using AddErrorBloc = CatalogueEditorBloc<ErrorRow>;

inline std::shared_ptr<ErrorBloc> startErrorBloc(std::shared_ptr<ErrorRepository> repository) {
  return startCatalogueBloc<ErrorBloc>(std::move(repository));
}

}  // namespace korvanto
