#include "packages/customer_repository/models/customer.h"

#include "core/utils/csv_cells.h"

namespace korvanto {

std::vector<CsvRow> Customer::toCsvRows(const std::vector<Customer>& customers) {
  const std::string h = "kunde-";
  auto rows = csv::withHeader({h + "Nummer", h + "Anrede", h + "Titel", h + "Vorname",
                               h + "Nachname", h + "Firma", h + "Strasse", h + "Plz", h + "Ort",
                               h + "Email", h + "Mobil", h + "Telefon", h + "Mitarbeiter",
                               h + "Kategorie", h + "Hinweise", h + "lexofficeId", h + "ID"});
  for (const auto& c : customers) {
    rows.push_back({c.number, csv::text(c.anrede), csv::text(c.titel), c.firstName, c.lastName,
                    csv::text(c.firm), c.street, c.plz, c.city, csv::text(c.email),
                    csv::text(c.mobile), csv::text(c.telephone), csv::text(c.worker), c.category,
                    csv::text(c.notice), csv::text(c.lexContactId), c.id});
  }
  return csv::guardTexts(std::move(rows));
}

}  // namespace korvanto
