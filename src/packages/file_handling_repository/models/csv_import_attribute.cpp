#include "packages/file_handling_repository/models/csv_import_attribute.h"

namespace korvanto {
namespace {

using T = CsvImportAttributeType;

struct Def {
  const char* label;
  const char* key;
  bool required;
  T type;
  const char* hint = nullptr;
  std::optional<CsvSecondaryImportAttribute> secondary = std::nullopt;
};

std::vector<CsvImportAttribute> build(std::initializer_list<Def> defs) {
  std::vector<CsvImportAttribute> out;
  for (const auto& d : defs) {
    CsvImportAttribute a;
    a.label = d.label;
    if (d.hint) a.hint = d.hint;
    a.key = d.key;
    a.required = d.required;
    a.type = d.type;
    a.secondary = d.secondary;
    a.column = static_cast<long long>(out.size());
    a.derived = d.type == T::customerSummary || d.type == T::allowAllGroups;
    out.push_back(std::move(a));
  }
  return out;
}

}  // namespace

std::vector<CsvImportAttribute> customerCsvFields() {
  return build({
      {"Kundennummer", "number", true, T::generic},
      {"Anrede", "anrede", true, T::generic},
      {"Titel", "titel", false, T::generic},
      {"Vorname", "firstName", true, T::generic},
      {"Nachname", "lastName", true, T::generic},
      {"Firma", "firm", true, T::generic},
      {"Straße", "street", true, T::generic},
      {"PLZ", "plz", true, T::generic},
      {"Stadt", "city", true, T::generic},
      {"Email", "email", false, T::generic},
      {"Mobil", "mobile", false, T::generic},
      {"Telefon", "telephone", false, T::generic},
      {"Mitarbeiter", "worker", false, T::generic},
      {"Kategorie", "category", false, T::generic},
      {"Hinweise", "notice", false, T::genericOptional},
      {"Lexware Office ID", "lecContactId", false, T::genericOptional},
      {"ID", "$id", false, T::generic},
      {"Zusammenfassung", "summary", false, T::customerSummary},
  });
}

std::vector<CsvImportAttribute> deviceCsvFields() {
  return build({
      {"Gruppe", "group", true, T::generic},
      {"Hersteller", "manufacturer", true, T::generic},
      {"Modell", "modell", true, T::generic},
      {"Untergruppen", "tags", false, T::kommaList},
      {"ID", "$id", false, T::genericOptional},
      {"Erster Fehler", "errorPrices", false, T::errorPrice,
       "Legen Sie eine Spalte für jeden in Korvanto verfügbaren Fehler an und geben Sie den Preis "
       "für die Reparatur dieses Fehler ein.\nWählen Sie dann hier die erste dieser Spalten aus"},
  });
}

std::vector<CsvImportAttribute> errorCsvFields() {
  return build({
      {"Index", "index", true, T::integer},
      {"Bezeichnung", "name", true, T::generic},
      {"Anzahl Reparaturen", "timesUsed", false, T::integerOptional},
      {"ID", "$id", false, T::genericOptional},
  });
}

std::vector<CsvImportAttribute> processCsvFields() {
  return build({
      {"Index", "index", true, T::integer},
      {"Bezeichnung", "name", true, T::generic},
      {"Standard", "main", true, T::boolean,
       "Achten Sie darauf, dass Sie genau eine Auftragsabwicklung mit \"ja\" als "
       "Standardabwicklung kennzeichnen",
       CsvSecondaryImportAttribute::singular},
      {"ID", "$id", false, T::genericOptional},
  });
}

std::vector<CsvImportAttribute> statusCsvFields() {
  return build({
      {"Index", "index", true, T::integer},
      {"Name", "name", true, T::generic},
      {"repeatTime", "repeatTime", true, T::integer},
      {"Typ", "type", true, T::integer},
      {"Intern Verfügbar", "internal", true, T::boolean},
      {"Extern Verfügbar", "external", true, T::boolean},
      {"Email Text", "emailText", false, T::generic},
      {"Farbe", "color", false, T::hexColor},
      {"Automatische Benachrichtigung", "notification", true, T::boolean},
      {"ID", "$id", false, T::generic},
  });
}

std::vector<CsvImportAttribute> storagePlaceCsvFields() {
  return build({
      {"Index", "index", true, T::integer},
      {"Name", "name", true, T::generic},
      {"Auftragsnummer", "connectedJob", false, T::genericOptional},
      {"Auftrags-ID", "jobID", false, T::genericOptional},
      {"Erlaubte Gruppen", "allowedGroups", true, T::kommaList},
      {"Filial-ID", "branchID", false, T::genericOptional},
      {"ID", "$id", false, T::genericOptional},
      {"Alle Gruppen erlauben", "allGroups", true, T::allowAllGroups},
  });
}

std::vector<CsvImportAttribute> conditionCsvFields() {
  return build({
      {"Index", "index", true, T::integer},
      {"Bezeichnung", "name", true, T::generic},
      {"ID", "$id", false, T::genericOptional},
  });
}

}  // namespace korvanto
