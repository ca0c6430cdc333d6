/*
 * Builds the tables of text cells for the exports of jobs, customers, devices, statuses,
 * processes, conditions and faults. Each function starts its table with withHeader and appends the
 * records, turning values into text with the csv helpers or the small ones here. Header and cells
 * are tied together by position alone, so a column is added, moved or removed in both lists at
 * once. Apart from jobs, the fixed header texts are repeated in the import's field lists, which
 * recognise an exported file by them, so a renamed header has to be changed there as well.
 */
#include "packages/file_handling_repository/models/csv_rows.h"

#include <cstdio>

#include "packages/file_handling_repository/records/csv_cells.h"

namespace korvanto {
namespace {

// Serves the two signature flags of a job; the status and process exports write their flags with
// csv::yesNo.
std::string jaNein(bool v) {
  return v ? "Ja" : "Nein";
}

// T needs a toJson, as the job's history and checklist records have. A missing list gives an empty
// cell; otherwise each record becomes one brace form and csv::join puts them into a single cell.
template <class T>
std::string braceList(const std::optional<std::vector<T>>& records) {
  if (!records) return "";
  std::vector<std::string> parts;
  for (const auto& r : *records) parts.push_back(csv::braceForm(r.toJson()));
  return csv::join(parts);
}

// The result already holds one row, so an export of no records is a table with the header alone.
std::vector<CsvRow> withHeader(CsvRow header) {
  return {std::move(header)};
}

}  // namespace

// The buffer takes eight digits and the terminator, and 32 bits never need more. Zero padding
// keeps the width fixed: 0x0000ff00 becomes "0000ff00". A colour of 0 and a missing one give the
// same cell.
std::string colorCell(const std::optional<std::uint32_t>& argb) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(argb.value_or(0)));
  return buf;
}

// The 37 columns are listed twice, as headers and then as cells in the same order. The function
// does not compare the two lengths, so count both after a change.
std::vector<CsvRow> jobCsvRows(const std::vector<Job>& jobs) {
  const std::string h = "auftrag-";
  auto rows = withHeader({h + "Nummer",
                          h + "KundenId",
                          h + "StatusId",
                          h + "LagerfachId",
                          h + "Notizen",
                          h + "AbwicklungId",
                          h + "MitarbeiterId",
                          h + "Gerätegruppe",
                          h + "Gerätehersteller",
                          h + "Gerätemodell",
                          h + "GeräteId",
                          h + "Farbe",
                          h + "IMEI_SN",
                          h + "Zubehör",
                          h + "ZustandId",
                          h + "Zustandsergänzung",
                          h + "Code",
                          h + "Fehler",
                          h + "Fehlerergänzung",
                          h + "interne_notizen",
                          h + "historie",
                          h + "reparaturkosten",
                          h + "checklist",
                          h + "leihgerätID",
                          h + "unterschriftAbgegeben",
                          h + "unterschriftZurückerhalten",
                          h + "unterschriftAbgegeben_ID",
                          h + "unterschriftZurückerhalten_ID",
                          h + "benutzte_Teile",
                          h + "gemerkte_Teile",
                          h + "rabatt",
                          h + "returnCard",
                          h + "filialId",
                          h + "referenz",
                          h + "wartungsId",
                          h + "vorraussichtlicher_Preis",
                          h + "ID"});
  for (const auto& j : jobs) {
    // Faults go into their cell by name, while status, process, worker and condition are written
    // under headers that call for ids.
    std::vector<std::string> faults;
    for (const auto& e : j.error) faults.push_back(e.name);
    rows.push_back({j.number,
                    csv::text(j.customerId),
                    csv::text(j.statusId),
                    csv::text(j.storagePlaceId),
                    j.notes,
                    csv::text(j.process),
                    csv::text(j.worker),
                    j.group,
                    j.manufacturer,
                    j.modell,
                    csv::text(j.deviceID),
                    j.color,
                    j.imei,
                    j.additions,
                    csv::text(j.conditionID),
                    j.conditionNotes,
                    j.code,
                    csv::join(faults),
                    j.errorNotes,
                    j.internalNotes,
                    braceList(j.historie),
                    j.repairCost,
                    braceList(j.checklist),
                    j.loanerID,
                    jaNein(j.signedCreated),
                    jaNein(j.signedFinished),
                    j.signatureIDCreated,
                    j.signatureIDFinished,
                    csv::join(j.usedParts),
                    csv::join(j.storedParts),
                    csv::decimal(j.rabatt),
                    csv::text(j.returnCard),
                    csv::text(j.branchID),
                    csv::text(j.reference),
                    csv::text(j.maintenanceID),
                    csv::decimal(j.jobSum),
                    j.id});
  }
  return rows;
}

std::vector<CsvRow> customerCsvRows(const std::vector<Customer>& customers) {
  const std::string h = "kunde-";
  auto rows = withHeader({h + "Nummer", h + "Anrede", h + "Titel", h + "Vorname", h + "Nachname",
                          h + "Firma", h + "Strasse", h + "Plz", h + "Ort", h + "Email",
                          h + "Mobil", h + "Telefon", h + "Mitarbeiter", h + "Kategorie",
                          h + "Hinweise", h + "lexofficeId", h + "ID"});
  // Cell order follows customerCsvFields up to the id; the summary at the end of that list is
  // derived and has no cell here.
  for (const auto& c : customers) {
    rows.push_back({c.number, csv::text(c.anrede), csv::text(c.titel), c.firstName, c.lastName,
                    csv::text(c.firm), c.street, c.plz, c.city, csv::text(c.email),
                    csv::text(c.mobile), csv::text(c.telephone), csv::text(c.worker), c.category,
                    csv::text(c.notice), csv::text(c.lexContactId), c.id});
  }
  return rows;
}

// Headers carry the fault's name but the cells are looked up by its id, so two faults of the same
// name still keep their own prices. A price whose fault is not in the given list is not written.
std::vector<CsvRow> deviceCsvRows(const std::vector<Device>& devices,
                                  const std::vector<Error>& errors) {
  CsvRow header{"gerät-Gruppe", "gerät-Hersteller", "gerät-Modell", "gerät-Untergruppen",
                "gerät-ID"};
  // The fault headers have to stay behind the fixed ones, because the import takes the first price
  // column and everything to its right as prices.
  for (const auto& e : errors) header.push_back(e.name);
  auto rows = withHeader(std::move(header));
  for (const auto& d : devices) {
    CsvRow row{d.group, d.manufacturer, d.modell, d.tagsAsCommaList(), d.id};
    for (const auto& e : errors) {
      const ErrorPrice* price = nullptr;
      if (d.errorPrices) {
        // The first entry for a fault wins. The pointer into the list stays valid because the
        // device is not changed while its row is built.
        for (const auto& p : *d.errorPrices) {
          if (p.error == e.id) {
            price = &p;
            break;
          }
        }
      }
      // Three cases stay apart in the file: no entry gives "0,00", a disabled one an empty cell,
      // an enabled one its price, with 0.0 when none is set. The null test comes first because the
      // other branches read through the pointer.
      if (!price)
        row.push_back("0,00");
      else if (!price->enabled)
        row.push_back("");
      else
        row.push_back(num::decimalComma(price->repairPrice.value_or(0.0)));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<CsvRow> statusCsvRows(const std::vector<Status>& statuses) {
  const std::string h = "status-";
  auto rows =
      withHeader({h + "Index", h + "Bezeichnung", h + "wiedervorlage", h + "typ", h + "intern",
                  h + "extern", h + "email", h + "farbe", h + "benachrichtigung", h + "ID"});
  // The type goes out as the enum's number, so renumbering the enum changes what an already
  // exported file means on import.
  for (const auto& s : statuses) {
    rows.push_back({csv::whole(s.index), s.name, csv::whole(s.repeatTime),
                    csv::whole(static_cast<long long>(s.type)), csv::yesNo(s.internal),
                    csv::yesNo(s.external), s.emailText, colorCell(s.color),
                    csv::yesNo(s.notification), s.id});
  }
  return rows;
}

// The import wants exactly one process marked as standard; nothing here checks that, and the flags
// are written as they are.
std::vector<CsvRow> processCsvRows(const std::vector<Process>& processes) {
  auto rows = withHeader(
      {"abwicklung-Index", "abwicklung-Bezeichnung", "abwicklung-Standard", "abwicklung-ID"});
  for (const auto& p : processes)
    rows.push_back({csv::whole(p.index), p.name, csv::yesNo(p.main), p.id});
  return rows;
}

// Rows keep the order of the given list; the index is just a cell and does not sort them.
std::vector<CsvRow> conditionCsvRows(const std::vector<Condition>& conditions) {
  auto rows = withHeader({"zustand-Index", "zustand-Bezeichnung", "zustand-ID"});
  for (const auto& c : conditions) rows.push_back({csv::whole(c.index), c.name, c.id});
  return rows;
}

// These faults also head the price columns of deviceCsvRows, but only by name; their ids are
// written in this table.
std::vector<CsvRow> errorCsvRows(const std::vector<Error>& errors) {
  auto rows =
      withHeader({"fehler-Index", "fehler-Bezeichnung", "fehler-Anzahl-Reparaturen", "fehler-ID"});
  for (const auto& e : errors)
    rows.push_back({csv::whole(e.index), e.name, csv::whole(e.timesUsed), e.id});
  return rows;
}

}  // namespace korvanto
