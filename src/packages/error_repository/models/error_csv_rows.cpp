/*
 * Turns faults into CSV rows; the guard is given columns 0 and 2 because they hold numbers, so
 * moving a column means changing that list.
 */
#include "packages/error_repository/models/error.h"

#include "core/utils/csv_cells.h"

namespace korvanto {

std::vector<CsvRow> Error::toCsvRows(const std::vector<Error>& errors) {
  auto rows = csv::withHeader(
      {"fehler-Index", "fehler-Bezeichnung", "fehler-Anzahl-Reparaturen", "fehler-ID"});
  for (const auto& e : errors)
    rows.push_back({csv::whole(e.index), e.name, csv::whole(e.timesUsed), e.id});
  return csv::guardTexts(std::move(rows), csv::columns({0, 2}));
}

}  // namespace korvanto
