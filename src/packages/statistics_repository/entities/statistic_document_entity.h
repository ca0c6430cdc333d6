#pragma once
// One calendar year of the shop's key figures, as stored. Every monthly series
// holds at least 12 entries, January first.
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"

namespace korvanto {

// Worker id to jobs taken into repair per month, in stored order (the order is
// kept so that a document is written back as it was read).
using WorkerStatistics = std::vector<std::pair<std::string, std::vector<long long>>>;

struct StatisticDocumentFields {
  long long year = 0;
  long long openInvoices = 0;
  double openSum = 0;
  std::vector<double> sales;
  double projectedSales = 0;
  std::vector<long long> newCustomers;
  std::vector<long long> newJobs;
  long long warningParts = 0;
  std::string mostCommonPlz;
  WorkerStatistics workerStatistics;
  std::vector<std::string> workers;  // derived, never stored
  std::string id;

  bool operator==(const StatisticDocumentFields&) const = default;
};

struct StatisticDocumentEntity : StatisticDocumentFields {
  // "$id" required; every other key has a default. `workers` is ordered by the
  // current month's entry of the local clock, highest first.
  static StatisticDocumentEntity fromJson(const Json& map);
  // "year" to "workerStatistics" (the map as JSON text); never workers, id or storeID.
  Json toJson() const;

  // Equal over every field but the id.
  bool operator==(const StatisticDocumentEntity& o) const;
};

// The worker map as a JSON object in stored order.
Json workerStatisticsJson(const WorkerStatistics& stats);

// The keys of the map, highest entry at the month slot (1..12) first; ties keep
// the stored order.
std::vector<std::string> workersByMonth(const WorkerStatistics& stats, int month);

}  // namespace korvanto
