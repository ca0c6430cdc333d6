/*
 * Converts a year's statistics between stored JSON and the entity. Reading gives missing keys
 * defaults, pads the monthly series to twelve entries and throws a TypeError for a malformed one.
 * The worker map travels as JSON text inside the document, so it is decoded and encoded in a step
 * of its own. The order of the workers is derived from it on reading and left out again on
 * writing.
 */
#include "packages/statistics_repository/entities/statistic_document_entity.h"

#include <algorithm>

#include "core/date_time.h"

namespace korvanto {
namespace {

constexpr std::size_t kMonths = 12;

// Null stands for both a missing key and a JSON null; the series functions turn it into twelve
// zeros.
const Json* seriesAt(const Json& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return nullptr;
  if (!it->is_array()) throw TypeError(std::string("Feld \"") + key + "\": Liste erwartet");
  return &*it;
}

// Pads at the end: [4, 7] becomes 4, 7 and ten zeros, while a longer list keeps its extra entries.
// One fraction such as 1.5 fails the whole read.
std::vector<long long> intSeries(const Json* list, const char* key) {
  std::vector<long long> out;
  if (list) {
    for (const auto& e : *list) {
      if (!e.is_number_integer())
        throw TypeError(std::string("Feld \"") + key + "\": ganze Zahlen erwartet");
      out.push_back(e.get<long long>());
    }
  }
  if (out.size() < kMonths) out.resize(kMonths, 0);
  return out;
}

std::vector<double> decimalSeries(const Json* list, const char* key) {
  std::vector<double> out;
  if (list) {
    for (const auto& e : *list) {
      // Whole numbers pass too, so a month stored as 120 is read as 120.0.
      if (!e.is_number()) throw TypeError(std::string("Feld \"") + key + "\": Zahlen erwartet");
      out.push_back(e.get<double>());
    }
  }
  if (out.size() < kMonths) out.resize(kMonths, 0.0);
  return out;
}

}  // namespace

std::vector<std::string> workersByMonth(const WorkerStatistics& stats, int month) {
  // Month 3 reads slot 2; 0 and 13 are drawn to January and December.
  const std::size_t slot = static_cast<std::size_t>(std::clamp(month, 1, 12) - 1);
  std::vector<const WorkerStatistics::value_type*> order;
  for (const auto& entry : stats) order.push_back(&entry);
  // A series too short for the slot counts as 0, as a map built elsewhere need not be padded.
  auto at = [slot](const WorkerStatistics::value_type* e) {
    return slot < e->second.size() ? e->second[slot] : 0;
  };
  // With entries A 2, B 5, C 2 the result is B, A, C. Only pointers are sorted, so the map itself
  // keeps its stored order.
  std::stable_sort(order.begin(), order.end(),
                   [&](const auto* a, const auto* b) { return at(a) > at(b); });
  std::vector<std::string> out;
  for (const auto* e : order) out.push_back(e->first);
  return out;
}

StatisticDocumentEntity StatisticDocumentEntity::fromJson(const Json& map) {
  json::requireObject(map);
  StatisticDocumentEntity d;
  d.year = json::intOr(map, "year", DateTime::now().year());
  d.openInvoices = json::intOr(map, "openInvoices", 0);
  d.openSum = json::doubleOr(map, "openSum", 0.0);
  d.sales = decimalSeries(seriesAt(map, "sales"), "sales");
  d.projectedSales = json::doubleOr(map, "projectedSales", 0.0);
  d.newCustomers = intSeries(seriesAt(map, "newCustomers"), "newCustomers");
  d.newJobs = intSeries(seriesAt(map, "newJobs"), "newJobs");
  d.warningParts = json::intOr(map, "warningParts", 0);
  d.mostCommonPlz = json::stringOr(map, "mostCommonPlz", "");
  const Json workers = json::decodeText(json::stringOr(map, "workerStatistics", "{}"));
  for (const auto& [worker, series] : workers.items()) {
    if (!series.is_array()) throw TypeError("Feld \"workerStatistics\": Liste erwartet");
    d.workerStatistics.emplace_back(worker, intSeries(&series, "workerStatistics"));
  }
  d.workers = workersByMonth(d.workerStatistics, DateTime::now().month());
  d.id = json::reqString(map, "$id");
  return d;
}

Json workerStatisticsJson(const WorkerStatistics& stats) {
  Json out = Json::object();
  for (const auto& [worker, series] : stats) out[worker] = series;
  return out;
}

Json StatisticDocumentEntity::toJson() const {
  Json j = Json::object();
  j["year"] = year;
  j["openInvoices"] = openInvoices;
  j["openSum"] = openSum;
  j["sales"] = sales;
  j["projectedSales"] = projectedSales;
  j["newCustomers"] = newCustomers;
  j["newJobs"] = newJobs;
  j["warningParts"] = warningParts;
  j["mostCommonPlz"] = mostCommonPlz;
  j["workerStatistics"] = json::encodeText(workerStatisticsJson(workerStatistics));
  return j;
}

bool StatisticDocumentEntity::operator==(const StatisticDocumentEntity& o) const {
  // Copying into the base type makes the last line use the base's field-by-field comparison
  // instead of calling this operator again. The derived workers list takes part in it.
  StatisticDocumentFields a = *this, b = o;
  a.id = b.id = "";
  return a == b;
}

}  // namespace korvanto
