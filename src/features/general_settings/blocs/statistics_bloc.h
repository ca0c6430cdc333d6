#pragma once
// The shop's statistics categories with their current values, and the recalculation of
// one category from the shop's records.
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "features/general_settings/blocs/settings_status.h"
#include "packages/device_repository/device_repo.h"
#include "packages/error_repository/error_repo.h"
#include "packages/statistics_repository/models/statistic_document.h"
#include "packages/statistics_repository/statistics_repo.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

using StatisticsStatus = SettingsStatus;

struct StatisticsState {
  StatisticsStatus status = StatisticsStatus::loaded;
  std::optional<StatisticDocument> statisticDocument;
  std::optional<Error> mostUsedError;
  std::optional<Manufacturer> mostUsedManufacturer;
  std::optional<std::string> message;

  bool operator==(const StatisticsState&) const = default;
};

struct LoadStatistics {};
struct RecalculateCategory {
  StatisticsCategory category = StatisticsCategory::openInvoices;
};
using StatisticsEvent = std::variant<LoadStatistics, RecalculateCategory>;

class StatisticsBloc : public Bloc<StatisticsEvent, StatisticsState> {
 public:
  StatisticsBloc(std::shared_ptr<DeviceRepository> devices,
                 std::shared_ptr<ErrorRepository> errors,
                 std::shared_ptr<StatisticsRepository> statistics, BlocOptions options = {});
  ~StatisticsBloc() override;

 protected:
  void onEvent(const StatisticsEvent& event) override;

 private:
  void load();
  void recalculate(StatisticsCategory category);

  std::shared_ptr<DeviceRepository> devices_;
  std::shared_ptr<ErrorRepository> errors_;
  std::shared_ptr<StatisticsRepository> statistics_;
};

}  // namespace korvanto
