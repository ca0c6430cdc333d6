#include "packages/process_repository/models/process.h"

#include "core/utils/csv_cells.h"

namespace korvanto {

std::vector<CsvRow> Process::toCsvRows(const std::vector<Process>& processes) {
  auto rows = csv::withHeader(
      {"abwicklung-Index", "abwicklung-Bezeichnung", "abwicklung-Standard", "abwicklung-ID"});
  for (const auto& p : processes)
    rows.push_back({csv::whole(p.index), p.name, csv::yesNo(p.main), p.id});
  return csv::guardTexts(std::move(rows), csv::columns({0}));
}

}  // namespace korvanto
