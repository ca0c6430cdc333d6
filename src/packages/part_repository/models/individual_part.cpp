#include "packages/part_repository/models/individual_part.h"

#include <unordered_map>

#include "core/utils/csv_cells.h"

namespace korvanto {

std::vector<CsvRow> IndividualPart::toCsvRows(const std::vector<IndividualPart>& units,
                                              const std::vector<Part>& products) {
  std::unordered_map<std::string, const Part*> byId;
  for (const auto& p : products) byId.emplace(p.id, &p);  // the first product of an id wins

  std::vector<CsvRow> rows;
  const std::string h = "warenwirtschaft-einzelteile-";
  rows.push_back({h + "lieferant", h + "lieferscheinnummer", h + "lieferschein_ID",
                  h + "bestellt_am", h + "geliefert_am", h + "verbaut", h + "verbautIn",
                  h + "verbautInID", h + "inAuftragVerbaut", h + "teileNummer",
                  h + "teiledetailsID", h + "shortID", h + "id"});
  for (const auto& u : units) {
    auto it = byId.find(u.partInfoId);
    const Part* product = it == byId.end() ? nullptr : it->second;
    if (product && product->service) continue;
    rows.push_back({u.supplier, u.deliveryNoteNumber, csv::text(u.deliveryNoteId),
                    csv::date(u.orderedOn), csv::date(u.deliveredOn), csv::yesNo(u.used),
                    csv::text(u.targetNumber), csv::text(u.targetId), csv::yesNo(u.jobTarget),
                    product ? product->partNumber : "", u.partInfoId, u.shortCode, u.id});
  }
  return csv::guardTexts(std::move(rows));
}

}  // namespace korvanto
