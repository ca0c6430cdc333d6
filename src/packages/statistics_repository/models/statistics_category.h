#pragma once
// The statistics categories: the name of each is the key its value is stored under.
#include <map>
#include <string>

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
