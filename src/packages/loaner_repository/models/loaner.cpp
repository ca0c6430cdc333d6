#include "packages/loaner_repository/models/loaner.h"

#include "core/utils/csv_cells.h"

namespace korvanto {

std::vector<CsvRow> Loaner::toCsvRows(const std::vector<Loaner>& loaners) {
  std::vector<CsvRow> rows;
  rows.push_back({"leihgeraet-name", "leihgeraet-gruppe", "leihgeraet-hersteller",
                  "leihgeraet-modell", "leihgeraet-imei_sn", "leihgeraet-auftrag",
                  "leihgeraet-auftrag-ID", "leihgeraet-hsitorie", "leihgeraet-ausgegeben",
                  "leihgeraet-id"});
  for (const auto& l : loaners) {
    std::vector<std::string> history;
    if (l.historie)
      for (const auto& h : *l.historie) history.push_back(json::encodeText(h.toJson()));
    rows.push_back({l.name, l.group, l.manufacturer, l.modell, l.imei, csv::text(l.connectedJob),
                    csv::text(l.jobID), csv::join(history), csv::yesNo(l.issued), l.id});
  }
  return csv::guardTexts(std::move(rows));
}

}  // namespace korvanto
