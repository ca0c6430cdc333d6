#pragma once
#include <string>

#include "packages/repository_frame/repository_frame.h"
#include "packages/statistics_repository/models/statistic_document.h"
#include "packages/statistics_repository/statistics_repo.h"
#include "platform/backend/backend.h"

namespace korvanto {

// The yearly statistics documents in the shop's database; customer and supplier
// counts live in the store document. Plain counters change through the backend's
// atomic increments and monthly series through a serial step of the server, so two
// installations never lose each other's change.
class AppwriteStatisticsRepository : public StatisticsRepository {
 public:
  explicit AppwriteStatisticsRepository(const std::shared_ptr<backend::BackendClient>& client)
      : AppwriteStatisticsRepository(backend::Databases(client), backend::Realtime(client)) {}
  AppwriteStatisticsRepository(backend::Databases databases, backend::Realtime realtime)
      : databases_(std::move(databases)), realtime_(std::move(realtime)) {}

  StatisticDocument loadStatisticDocument(
      std::optional<StatisticsCategory> category = std::nullopt) override;
  void setStatisticsValue(StatisticsCategory category, const Json& value) override;
  void incrementStatisticsValue(StatisticsCategory category,
                                std::optional<int> month = std::nullopt,
                                long long step = 1) override;
  void decrementStatisticsValue(StatisticsCategory category,
                                std::optional<int> month = std::nullopt) override;
  void incrementDoubleStatisticsValue(StatisticsCategory category, double amount,
                                      std::optional<int> month = std::nullopt) override;
  void decrementDoubleStatisticsValue(StatisticsCategory category, double amount) override;
  void incrementStatisticsKeyValue(StatisticsCategory category, const std::string& key) override;
  std::vector<long long> getMonthlyCountsOfCollection(StatisticsCategory category) override;
  // In statistics_recalculation.cpp.
  void recalculateStatistics(StatisticsCategory category) override;
  frame::StreamSubscription statistics(
      std::function<void(std::optional<StatisticDocument>)> listener) override;

 private:
  // Adds amount to a number held in a document, atomically on the backend.
  void addAtomically(const std::string& databaseId, const std::string& collectionId,
                     const std::string& documentId, const std::string& attribute, double amount);
  // Adds amount to one month of a series (with a key: of that worker's series).
  void addToSeries(StatisticsCategory category, const std::string& documentId,
                   std::optional<int> month, double amount, const std::string& key = "");

  backend::Databases databases_;
  backend::Realtime realtime_;
};

// The cache entry that holds the id of a year's statistics document of the current shop.
std::string statisticsIdCacheKey(int year);

}  // namespace korvanto
