/*
 * Turns statuses into CSV rows whose cells follow the order of the header, column by column.
 */
#include "packages/status_repository/models/status.h"

#include "core/utils/csv_cells.h"

namespace korvanto {

std::vector<CsvRow> Status::toCsvRows(const std::vector<Status>& statuses) {
  const std::string h = "status-";
  auto rows =
      csv::withHeader({h + "Index", h + "Bezeichnung", h + "wiedervorlage", h + "typ", h + "intern",
                       h + "extern", h + "email", h + "farbe", h + "benachrichtigung", h + "ID"});
  for (const auto& s : statuses) {
    rows.push_back({csv::whole(s.index), s.name, csv::whole(s.repeatTime),
                    csv::whole(static_cast<long long>(s.type)), csv::yesNo(s.internal),
                    csv::yesNo(s.external), s.emailText, csv::colorCell(s.color),
                    csv::yesNo(s.notification), s.id});
  }
  // Columns 0, 2 and 3 are the ones csv::whole fills above; a column inserted before them shifts
  // these positions too.
  return csv::guardTexts(std::move(rows), csv::columns({0, 2, 3}));
}

}  // namespace korvanto
