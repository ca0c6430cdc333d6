#pragma once
// The statistics categories (the name of each is the key its value is stored under)
// and the repository interface.
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/json.h"

namespace korvanto {

// The order is also the order a full recalculation walks them.
enum class StatisticsCategory {
  openInvoices,
  openSum,
  sales,
  projectedSales,
  newCustomers,
  newJobs,
  warningParts,
  mostCommonPlz,
  mostCommonError,
  mostCommonManufacturer,
  customerCount,
  supplierCount,
  workerStatistics,
};

inline constexpr int kStatisticsCategoryCount = 13;

// The stored key of a category ("openInvoices", ...).
std::string categoryName(StatisticsCategory c);

extern const std::map<StatisticsCategory, std::string> attributeToGerman;
// Categories whose value lives in the store document; any other counts as false.
extern const std::map<StatisticsCategory, bool> storedInStore;
bool isStoredInStore(StatisticsCategory c);

}  // namespace korvanto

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
  // Each change of any year's document; an empty element when it cannot be read.
  virtual void statistics(std::function<void(std::optional<StatisticDocument>)> listener) = 0;
  virtual void cancelSubscription() = 0;
};

}  // namespace korvanto
