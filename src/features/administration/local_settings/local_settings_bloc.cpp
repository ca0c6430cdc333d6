#include "features/administration/local_settings/local_settings_bloc.h"

#include "core/cache.h"

namespace korvanto {

LocalSettingsBloc::LocalSettingsBloc(BlocOptions options) : Bloc(LocalSettingsState{}, options) {}

LocalSettingsBloc::~LocalSettingsBloc() {
  close();
}

void LocalSettingsBloc::onEvent(const LocalSettingsEvent& event) {
  std::visit(
      overloaded{
          [this](const LoadLocalSettings&) {
            LocalSettingsState next = state();
            next.status = LocalSettingsStatus::loading;
            emit(next);
            try {
              loadCache();
              next.keypadNumber = cache().get<long long>("keypadNumber").value_or(next.keypadNumber);
              next.darkMode = cache().get<bool>("darkMode").value_or(next.darkMode);
              next.showWorkerStatistics =
                  cache().get<bool>("showWorkerStatistics").value_or(next.showWorkerStatistics);
              next.showPredictedRevenue =
                  cache().get<bool>("showPredictedRevenue").value_or(next.showPredictedRevenue);
              next.status = LocalSettingsStatus::initial;
              next.message.reset();
            } catch (const std::exception& e) {
              next.status = LocalSettingsStatus::error;
              next.message = e.what();
              next.errorLoading = true;
            }
            emit(std::move(next));
          },
          [this](const ChangeLocalValue& e) {
            LocalSettingsState next = state();
            next.status = LocalSettingsStatus::loaded;
            if (e.darkMode) next.darkMode = *e.darkMode;
            if (e.showWorkerStatistics) next.showWorkerStatistics = *e.showWorkerStatistics;
            if (e.showPredictedRevenue) next.showPredictedRevenue = *e.showPredictedRevenue;
            emit(std::move(next));
          },
          [this](const SaveLocalSettings& e) {
            LocalSettingsState next = state();
            next.status = LocalSettingsStatus::loading;
            emit(next);
            try {
              saveLocalPreferences({.keypadNumber = e.keypadNumber,
                                    .darkMode = e.darkMode,
                                    .showWorkerStatistics = e.showWorkerStatistics,
                                    .showPredictedRevenue = e.showPredictedRevenue});
              next.status = LocalSettingsStatus::saved;
              next.keypadNumber = e.keypadNumber;
              next.darkMode = e.darkMode;
              next.showWorkerStatistics = e.showWorkerStatistics;
              next.showPredictedRevenue = e.showPredictedRevenue;
              next.message.reset();
            } catch (const std::exception& ex) {
              next.status = LocalSettingsStatus::error;
              next.message = ex.what();
              next.errorLoading = false;
            }
            emit(std::move(next));
          }},
      event);
}

}  // namespace korvanto
