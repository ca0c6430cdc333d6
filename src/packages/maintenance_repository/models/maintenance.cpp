#include "packages/maintenance_repository/models/maintenance.h"

#include "core/utils/csv_cells.h"

namespace korvanto {

std::vector<CsvRow> Maintenance::toCsvRows(const std::vector<Maintenance>& contracts) {
  std::vector<CsvRow> rows;
  rows.push_back({"wartung-kundenId", "wartung-geräteId", "wartung-seriennummer",
                  "wartung-letzteWartung", "wartung-nächsteWartung", "wartung-wartungszyklus",
                  "wartung-automatische_erinnerung", "wartung-id"});
  for (const auto& m : contracts) {
    rows.push_back({m.customerID, m.deviceID, m.imei, csv::date(m.lastMaintenance),
                    csv::date(m.nextMaintenance), csv::whole(m.repeatTime),
                    csv::yesNo(m.notifyCustomer), m.id});
  }
  return csv::guardTexts(std::move(rows), csv::columns({5}));
}

}  // namespace korvanto
