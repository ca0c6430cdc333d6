/*
 * Turns conditions into CSV rows, the header first, then one row each in the given order with the
 * index in column 0.
 */
#include "packages/condition_repository/models/condition.h"

#include "core/utils/csv_cells.h"

namespace korvanto {

std::vector<CsvRow> Condition::toCsvRows(const std::vector<Condition>& conditions) {
  auto rows = csv::withHeader({"zustand-Index", "zustand-Bezeichnung", "zustand-ID"});
  for (const auto& c : conditions) rows.push_back({csv::whole(c.index), c.name, c.id});
  return csv::guardTexts(std::move(rows), csv::columns({0}));
}

}  // namespace korvanto
