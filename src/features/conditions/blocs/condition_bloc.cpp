#include "features/conditions/blocs/condition_bloc.h"

#include "components/list_paging.h"
#include "core/logger.h"

namespace korvanto {

ConditionState ConditionState::copyWith(ConditionStatus newStatus,
                                        std::optional<std::vector<CsvRow>> newCsvData,
                                        std::optional<std::string> newMessage) const {
  ConditionState next = *this;
  next.status = newStatus;
  if (newCsvData) next.csvData = std::move(newCsvData);
  if (newMessage) next.message = std::move(newMessage);
  return next;
}

ConditionBloc::ConditionBloc(std::shared_ptr<ConditionRepository> repository, BlocOptions options)
    : Bloc(ConditionState{}, options), repository_(std::move(repository)) {}

ConditionBloc::~ConditionBloc() {
  close();
}

void ConditionBloc::onEvent(const ConditionEvent& event) {
  std::visit(overloaded{[this](const ConditionSubscribe&) { subscribe(); },
                        [this](const LoadCondition& e) { load(e); },
                        [this](const ExportCsvCondition&) { exportCsv(); }},
             event);
}

void ConditionBloc::subscribe() {
  // Whatever changed, the page shown is loaded again as it was asked for. The
  // subscription ends at close(), which waits for a running listener.
  auto subscription = repository_->condition([this](const std::optional<Condition>&) {
    const ConditionState s = state();
    add(LoadCondition{s.offset, s.query});
  });
  addSubscription([subscription]() mutable { subscription.cancel(); });
}

void ConditionBloc::load(const LoadCondition& event) {
  const ConditionState current = state();
  const std::string query = event.query ? *event.query : current.query.value_or("");

  ConditionState loading;
  loading.totalDocumentCount = current.totalDocumentCount;
  loading.offset = current.offset;
  loading.query = current.query;
  emit(loading);

  // The total of the previous answer decides whether the page is pulled back.
  bool pulledBack = false;
  const long long offset = clampPageOffset(event.offset, current.totalDocumentCount, &pulledBack);
  if (pulledBack) logger().t("clamp");

  try {
    const PagedResult<Condition> page = query.empty() ? repository_->listConditions(offset)
                                                      : repository_->queryConditions(query, offset);
    ConditionState loaded;
    loaded.status = ConditionStatus::loaded;
    loaded.data = page.items;
    loaded.totalDocumentCount = page.total;
    loaded.offset = offset;
    loaded.query = query;
    emit(std::move(loaded));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Laden der Zustände ", e);
    // A fresh state: the next load starts at the first page without a search.
    ConditionState failed;
    failed.status = ConditionStatus::error;
    failed.message = e.what();
    emit(std::move(failed));
  }
}

void ConditionBloc::exportCsv() {
  emit(state().copyWith(ConditionStatus::loading));
  try {
    auto rows = repository_->generateCsvRows();
    emit(state().copyWith(ConditionStatus::csvSuccess, std::move(rows)));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Exportieren der Zustände ", e);
    emit(
        state().copyWith(ConditionStatus::error, std::nullopt,
                         std::string("CSV Datei konnte nicht erstellt werden (") + e.what() + ")"));
  }
}

std::shared_ptr<ConditionBloc> startConditionBloc(std::shared_ptr<ConditionRepository> repository) {
  auto bloc = std::make_shared<ConditionBloc>(std::move(repository));
  bloc->add(LoadCondition{});
  bloc->add(ConditionSubscribe{});
  return bloc;
}

}  // namespace korvanto
