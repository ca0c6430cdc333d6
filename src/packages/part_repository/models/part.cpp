#include "packages/part_repository/models/part.h"

#include "core/patch.h"
#include "core/utils/csv_cells.h"

namespace korvanto {

Part Part::copyWith(const PartChanges& c) const {
  Part p = *this;
  p.availableCount = keepOr(c.availableCount, availableCount);
  p.partStatus = keepOr(c.partStatus, partStatus);
  if (c.tax) {
    p.tax = c.tax;
    p.unknownTaxId.reset();
  }
  return p;
}

std::vector<CsvRow> Part::toCsvRows(const std::vector<Part>& parts) {
  std::vector<CsvRow> rows;
  rows.push_back(
      {"warenwirtschaft-GeraeteIDs", "warenwirtschaft-Produktbezeichnung",
       "warenwirtschaft-Produktnummer", "warenwirtschaft-Lagerfach", "warenwirtschaft-B2B_Preis",
       "warenwirtschaft-B2C_Preis", "warenwirtschaft-Qualitaet", "warenwirtschaft-warnung_bei",
       "warenwirtschaft-dienstleistung", "warenwirtschaft-seriennummer_nutzen",
       "warenwirtschaft-menge_als_zeit", "warenwirtschaft-steuersatz", "warenwirtschaft-id"});
  for (const auto& p : parts) {
    rows.push_back({csv::join(p.devices, ", "), p.name, p.partNumber, p.storage,
                    csv::decimal(p.priceNettoB2B), csv::decimal(p.priceBruttoB2C), p.quality,
                    csv::whole(p.warnAt), csv::yesNo(p.service), csv::yesNo(p.useSerial),
                    csv::yesNo(p.enableTime),
                    // the rate in percent; the rate's id says nothing to a reader of the file
                    p.tax ? csv::decimal(p.tax->tax) : "", p.id});
  }
  return csv::guardTexts(std::move(rows), csv::columns({4, 5, 7, 11}));
}

}  // namespace korvanto
