#include "features/general_settings/blocs/statistics_bloc.h"

#include "core/logger.h"

namespace korvanto {

StatisticsBloc::StatisticsBloc(std::shared_ptr<DeviceRepository> devices,
                               std::shared_ptr<ErrorRepository> errors,
                               std::shared_ptr<StatisticsRepository> statistics,
                               BlocOptions options)
    : Bloc(StatisticsState{}, options),
      devices_(std::move(devices)),
      errors_(std::move(errors)),
      statistics_(std::move(statistics)) {}

StatisticsBloc::~StatisticsBloc() {
  close();
}

void StatisticsBloc::onEvent(const StatisticsEvent& event) {
  std::visit(overloaded{[this](const LoadStatistics&) { load(); },
                        [this](const RecalculateCategory& e) { recalculate(e.category); }},
             event);
}

void StatisticsBloc::load() {
  auto next = state();
  next.status = StatisticsStatus::loading;
  emit(next);
  try {
    next.statisticDocument = statistics_->loadStatisticDocument();
    next.mostUsedError = errors_->getMostUsedError();
    next.mostUsedManufacturer = devices_->getMostUsedManufacturer();
    next.status = StatisticsStatus::loaded;
    emit(next);
  } catch (const std::exception& ex) {
    logger().e("Fehler beim Laden des Statistik Dokuments ", ex);
    next.status = StatisticsStatus::error;
    next.message = std::string("Fehler beim Laden der Statistiken (") + ex.what() + ")";
    emit(next);
  }
}

void StatisticsBloc::recalculate(StatisticsCategory category) {
  auto next = state();
  next.status = StatisticsStatus::loading;
  emit(next);
  try {
    statistics_->recalculateStatistics(category);
    next.status = StatisticsStatus::saved;
    emit(next);
    add(LoadStatistics{});
  } catch (const std::exception& ex) {
    logger().e("Fehler beim Neuberechnen der Kategorie " + categoryName(category) + " ", ex);
    next.status = StatisticsStatus::error;
    next.message = std::string("Fehler beim Neuberechnen der Statistiken (") + ex.what() + ")";
    emit(next);
  }
}

}  // namespace korvanto
