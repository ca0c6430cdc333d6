#pragma once
// The device conditions: the plainest catalogue, its list and editor containers.
#include <memory>

#include "components/catalogue/catalogue_editor_bloc.h"
#include "components/catalogue/catalogue_list_bloc.h"
#include "packages/condition_repository/condition_repo.h"

namespace korvanto {

struct ConditionRow : CatalogueRowDefaults {
  using Record = Condition;
  using Repository = ConditionRepository;
  static const CatalogueTexts& texts();
  static PagedResult<Condition> list(ConditionRepository& r, long long offset) {
    return r.listConditions(offset);
  }
  static PagedResult<Condition> query(ConditionRepository& r, const std::string& text,
                                      long long offset) {
    return r.queryConditions(text, offset);
  }
  static frame::StreamSubscription watch(ConditionRepository& r,
                                         std::function<void(std::optional<Condition>)> fn) {
    return r.condition(std::move(fn));
  }
  static std::vector<CsvRow> csvRows(ConditionRepository& r) { return r.generateCsvRows(); }
  static Condition create(ConditionRepository& r, const Condition& c) {
    return r.createCondition(c);
  }
  static Condition update(ConditionRepository& r, const Condition& c,
                          const std::optional<Condition>& before) {
    return r.updateCondition(c, before);
  }
  static void remove(ConditionRepository& r, const Condition& c) { r.deleteCondition(c); }
};

using ConditionStatus = CatalogueListStatus;
using ConditionState = CatalogueListState<Condition>;
using ConditionSubscribe = CatalogueSubscribe;
using LoadCondition = CatalogueLoad;
using ExportCsvCondition = CatalogueExportCsv;
using ConditionBloc = CatalogueListBloc<ConditionRow>;

// A list container as the program starts one: the first page, then realtime reloads.
inline std::shared_ptr<ConditionBloc> startConditionBloc(
    std::shared_ptr<ConditionRepository> repository) {
  return startCatalogueBloc<ConditionBloc>(std::move(repository));
}

}  // namespace korvanto
