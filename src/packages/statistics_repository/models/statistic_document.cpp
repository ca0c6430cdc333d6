/*
 * Serves one category by serialising the document and picking the key categoryName gives; the
 * worker map bypasses this, since toJson turns it into text.
 */
#include "packages/statistics_repository/models/statistic_document.h"

namespace korvanto {

Json StatisticDocument::value(StatisticsCategory category) const {
  if (category == StatisticsCategory::workerStatistics)
    return workerStatisticsJson(workerStatistics);
  const Json stored = toEntity().toJson();
  auto it = stored.find(categoryName(category));
  return it == stored.end() ? Json(nullptr) : *it;
}

}  // namespace korvanto
