#include "packages/job_repository/models/job.h"

#include "core/utils/csv_cells.h"

namespace korvanto {

std::vector<CsvRow> Job::toCsvRows(const std::vector<Job>& jobs) {
  const std::string h = "auftrag-";
  auto rows = csv::withHeader({h + "Nummer",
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
                    csv::braceList(j.historie),
                    j.repairCost,
                    csv::braceList(j.checklist),
                    j.loanerID,
                    csv::jaNein(j.signedCreated),
                    csv::jaNein(j.signedFinished),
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
  return csv::guardTexts(std::move(rows), csv::columns({30, 35}));
}

}  // namespace korvanto
