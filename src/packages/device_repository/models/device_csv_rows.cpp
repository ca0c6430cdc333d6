/*
 * Lays the device catalogue out as a table in which the caller's fault list sets the price columns
 * and their order.
 */
#include "packages/device_repository/models/device.h"

#include "core/utils/csv_cells.h"

namespace korvanto {

std::vector<CsvRow> Device::toCsvRows(const std::vector<Device>& devices,
                                      const std::vector<Error>& errors) {
  // The test c >= 5 at the end relies on exactly five columns here; adding or removing one means
  // changing it too.
  CsvRow header{"gerät-Gruppe", "gerät-Hersteller", "gerät-Modell", "gerät-Untergruppen",
                "gerät-ID"};
  for (const auto& e : errors) header.push_back(e.name);
  auto rows = csv::withHeader(std::move(header));
  for (const auto& d : devices) {
    CsvRow row{d.group, d.manufacturer, d.modell, d.tagsAsCommaList(), d.id};
    for (const auto& e : errors) {
      const ErrorPrice* price = nullptr;
      if (d.errorPrices) {
        for (const auto& p : *d.errorPrices) {
          if (p.error == e.id) {
            price = &p;
            break;
          }
        }
      }
      // No entry gives "0,00", a switched-off one a blank cell. csvErrorPrices in the import reads
      // "0,00" as no entry again.
      if (!price)
        row.push_back("0,00");
      else if (!price->enabled)
        row.push_back("");
      else
        row.push_back(num::decimalComma(price->repairPrice.value_or(0.0)));
    }
    rows.push_back(std::move(row));
  }
  // the fault columns hold prices
  return csv::guardTexts(std::move(rows), [](std::size_t c) { return c >= 5; });
}

}  // namespace korvanto
