#pragma once
// The statistics repository interface.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/json.h"
#include "packages/statistics_repository/models/statistics_category.h"

#include "packages/repository_frame/repository_frame.h"

namespace korvanto {

struct StatisticDocument;

// Raised for a category an operation has no meaning for.
class NotImplementedError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// The shop's key figures of the current year. Months are slots 0 (January) to 11;
// an operation without a month uses the current month of the local clock.
class StatisticsRepository {
 public:
  virtual ~StatisticsRepository() = default;
  // With a category only that category's value is read (the rest keep their defaults).
  virtual StatisticDocument loadStatisticDocument(
      std::optional<StatisticsCategory> category = std::nullopt) = 0;
  virtual void setStatisticsValue(StatisticsCategory category, const Json& value) = 0;
  virtual void incrementStatisticsValue(StatisticsCategory category,
                                        std::optional<int> month = std::nullopt,
                                        long long step = 1) = 0;
  virtual void decrementStatisticsValue(StatisticsCategory category,
                                        std::optional<int> month = std::nullopt) = 0;
  virtual void incrementDoubleStatisticsValue(StatisticsCategory category, double amount,
                                              std::optional<int> month = std::nullopt) = 0;
  virtual void decrementDoubleStatisticsValue(StatisticsCategory category, double amount) = 0;
  // One more job in repair for the worker in the current month.
  virtual void incrementStatisticsKeyValue(StatisticsCategory category, const std::string& key) = 0;
  // Documents created per month of the current year (newCustomers, newJobs).
  virtual std::vector<long long> getMonthlyCountsOfCollection(StatisticsCategory category) = 0;
  // Computes one category afresh from the shop's data and stores it in place of what
  // the live updates gathered.
  virtual void recalculateStatistics(StatisticsCategory category) = 0;
  // Each change of any year's document; an empty element when it cannot be read.
  [[nodiscard]] virtual frame::StreamSubscription statistics(
      std::function<void(std::optional<StatisticDocument>)> listener) = 0;
};

}  // namespace korvanto
