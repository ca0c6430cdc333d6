/*
 * Turns storage places into CSV rows, with header and cells listed in the same order.
 */
#include "packages/storage_place_repository/models/storage_place.h"

#include "core/utils/csv_cells.h"

namespace korvanto {

std::vector<CsvRow> StoragePlace::toCsvRows(const std::vector<StoragePlace>& places) {
  std::vector<CsvRow> rows;
  rows.push_back({"lager-Index", "lager-Bezeichnung", "lager-Auftrag", "lager-AuftragID",
                  "lager-verfuegbarFuer", "lager-filialeID", "lager-ID"});
  for (const auto& p : places) {
    rows.push_back({csv::whole(p.index), p.name, csv::text(p.connectedJob), csv::text(p.jobID),
                    csv::join(p.allowedGroups), csv::text(p.branchID), p.id});
  }
  // Column 0, the index, is the one column filled by csv::whole; moving it means changing this
  // position as well.
  return csv::guardTexts(std::move(rows), csv::columns({0}));
}

}  // namespace korvanto
