#pragma once
// One year of the shop's key figures as the screens use it.
#include "packages/statistics_repository/entities/statistic_document_entity.h"
#include "packages/statistics_repository/models/statistics_category.h"

namespace korvanto {

struct StatisticDocument : StatisticDocumentFields {
  static StatisticDocument fromEntity(const StatisticDocumentEntity& e) {
    return StatisticDocument{static_cast<const StatisticDocumentFields&>(e)};
  }
  StatisticDocumentEntity toEntity() const {
    return StatisticDocumentEntity{static_cast<const StatisticDocumentFields&>(*this)};
  }

  // The value of one category as stored: the worker map as a JSON object, null for
  // the categories the document does not hold.
  Json value(StatisticsCategory category) const;

  bool operator==(const StatisticDocument&) const = default;
};

}  // namespace korvanto
