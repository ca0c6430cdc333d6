/*
 * Holds the tables of importable columns for eight record kinds and assigns the columns of a real
 * file to them. The field functions hand their rows to build, which gives every attribute its list
 * index as starting column and pairs it with an export header by position. mapCsvColumns takes
 * such a list with the file's header texts, compares both as keys made by csvHeaderKey, and
 * returns the list with its columns moved, kept or cleared. No state is kept between calls. The
 * order of a table matters twice: for the pairing with its headers and as the mapping used when no
 * header is recognised.
 */
#include "packages/file_handling_repository/models/csv_import_attribute.h"

#include <QString>
#include <algorithm>

namespace korvanto {
namespace {

using T = CsvImportAttributeType;

// One row of a field table, filled by position in the braces below: hint and secondary may be left
// off, but a secondary needs a hint before it, as in processCsvFields.
struct Def {
  const char* label;
  const char* key;
  bool required;
  T type;
  const char* hint = nullptr;
  std::optional<CsvSecondaryImportAttribute> secondary = std::nullopt;
};

// Attribute n takes header n, so a new table row needs its header at the same place or the later
// ones shift by one. A shorter header list leaves the trailing attributes without an export
// header: the customer table has 18 rows and 17 headers, and its summary gets none.
std::vector<CsvImportAttribute> build(std::initializer_list<Def> defs,
                                      std::initializer_list<const char*> exportHeaders = {}) {
  std::vector<CsvImportAttribute> out;
  auto header = exportHeaders.begin();
  for (const auto& d : defs) {
    CsvImportAttribute a;
    if (header != exportHeaders.end()) a.exportHeader = *header++;
    a.label = d.label;
    if (d.hint) a.hint = d.hint;
    a.key = d.key;
    a.required = d.required;
    a.type = d.type;
    a.secondary = d.secondary;
    // The size before push_back is the attribute's own index, 0 for the first. Derived attributes
    // get one too.
    a.column = static_cast<long long>(out.size());
    a.derived = d.type == T::customerSummary || d.type == T::allowAllGroups;
    out.push_back(std::move(a));
  }
  return out;
}

}  // namespace

// The 17 headers stand in the order customerCsvRows writes them, so an exported file maps the same
// by name and by position.
std::vector<CsvImportAttribute> customerCsvFields() {
  return build(
      {
          {"Kundennummer", "number", true, T::generic},
          {"Anrede", "anrede", true, T::generic},
          {"Titel", "titel", false, T::generic},
          {"Vorname", "firstName", true, T::generic},
          {"Nachname", "lastName", true, T::generic},
          {"Firma", "firm", true, T::generic},
          {"Straße", "street", true, T::generic},
          {"PLZ", "plz", true, T::generic},
          {"Stadt", "city", true, T::generic},
          {"E-Mail", "email", false, T::generic},
          {"Mobil", "mobile", false, T::generic},
          {"Telefon", "telephone", false, T::generic},
          {"Mitarbeiter", "worker", false, T::generic},
          {"Kategorie", "category", false, T::generic},
          {"Hinweise", "notice", false, T::genericOptional},
          {"Lexware Office ID", "lecContactId", false, T::genericOptional},
          {"ID", "$id", false, T::generic},
          {"Zusammenfassung", "summary", false, T::customerSummary},
      },
      {"kunde-Nummer", "kunde-Anrede", "kunde-Titel", "kunde-Vorname", "kunde-Nachname",
       "kunde-Firma", "kunde-Strasse", "kunde-Plz", "kunde-Ort", "kunde-Email", "kunde-Mobil",
       "kunde-Telefon", "kunde-Mitarbeiter", "kunde-Kategorie", "kunde-Hinweise",
       "kunde-lexofficeId", "kunde-ID"});
}

// The fault prices come last and have no export header, because deviceCsvRows heads those columns
// with the faults' own names; mapCsvColumns works out their start from the columns before them.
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
  }, {"gerät-Gruppe", "gerät-Hersteller", "gerät-Modell", "gerät-Untergruppen", "gerät-ID"});
}

std::vector<CsvImportAttribute> errorCsvFields() {
  return build({
      {"Index", "index", true, T::integer},
      {"Bezeichnung", "name", true, T::generic},
      {"Anzahl Reparaturen", "timesUsed", false, T::integerOptional},
      {"ID", "$id", false, T::genericOptional},
  }, {"fehler-Index", "fehler-Bezeichnung", "fehler-Anzahl-Reparaturen", "fehler-ID"});
}

std::vector<CsvImportAttribute> processCsvFields() {
  return build({
      {"Index", "index", true, T::integer},
      {"Bezeichnung", "name", true, T::generic},
      {"Standard", "main", true, T::boolean,
       "Achten Sie darauf, dass Sie genau eine Auftragsabwicklung mit „ja“ als "
       "Standardabwicklung kennzeichnen",
       CsvSecondaryImportAttribute::singular},
      {"ID", "$id", false, T::genericOptional},
  }, {"abwicklung-Index", "abwicklung-Bezeichnung", "abwicklung-Standard", "abwicklung-ID"});
}

// The type is an integer because statusCsvRows writes the enum's number, and the colour is
// hexadecimal because it comes from colorCell.
std::vector<CsvImportAttribute> statusCsvFields() {
  return build(
      {
          {"Index", "index", true, T::integer},
          {"Name", "name", true, T::generic},
          {"repeatTime", "repeatTime", true, T::integer},
          {"Typ", "type", true, T::integer},
          {"Intern Verfügbar", "internal", true, T::boolean},
          {"Extern Verfügbar", "external", true, T::boolean},
          {"E-Mail-Text", "emailText", false, T::generic},
          {"Farbe", "color", false, T::hexColor},
          {"Automatische Benachrichtigung", "notification", true, T::boolean},
          {"ID", "$id", false, T::generic},
      },
      {"status-Index", "status-Bezeichnung", "status-wiedervorlage", "status-typ", "status-intern",
       "status-extern", "status-email", "status-farbe", "status-benachrichtigung", "status-ID"});
}

// allGroups is the eighth row against seven headers: it is computed from the row, so mapCsvColumns
// leaves it at index 7 although it is marked required.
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
  }, {"lager-Index", "lager-Bezeichnung", "lager-Auftrag", "lager-AuftragID",
      "lager-verfuegbarFuer", "lager-filialeID", "lager-ID"});
}

std::vector<CsvImportAttribute> conditionCsvFields() {
  return build({
      {"Index", "index", true, T::integer},
      {"Bezeichnung", "name", true, T::generic},
      {"ID", "$id", false, T::genericOptional},
  }, {"zustand-Index", "zustand-Bezeichnung", "zustand-ID"});
}

// Products as their export writes them; stock and description are not in the file and
// stay as the shop has them.
std::vector<CsvImportAttribute> partCsvFields() {
  // Label and header may differ in wording since either is accepted: the storage is found under
  // "Lager", "warenwirtschaft-Lagerfach" or "Lagerfach".
  return build({
      {"Geräte (IDs)", "devices", false, T::kommaList,
       "Die IDs der passenden Geräte, durch Komma getrennt, wie sie der Export schreibt"},
      {"Produktbezeichnung", "name", true, T::generic},
      {"Produktnummer", "partNumber", true, T::generic},
      {"Lager", "storage", false, T::generic},
      {"Preis B2B (Netto)", "priiceNettoB2B", true, T::decimal},
      {"Preis B2C (Brutto)", "priceBruttoB2C", true, T::decimal},
      {"Qualität", "quality", false, T::generic},
      {"Warnen bei", "warnAt", false, T::integerOptional},
      {"Dienstleistung", "service", false, T::boolean},
      {"Seriennummer nutzen", "useSerial", false, T::boolean},
      {"Anteilige Stückzahlen", "enableTime", false, T::boolean},
      {"Steuersatz (%)", "tax", false, T::taxRate,
       "Der Steuersatz in Prozent, z. B. 19. Er muss unter Einstellungen > Allgemeine "
       "Einstellungen > Steuersätze angelegt sein; eine leere Zelle bedeutet keinen Steuersatz"},
      {"ID", "$id", false, T::genericOptional},
  }, {"warenwirtschaft-GeraeteIDs", "warenwirtschaft-Produktbezeichnung",
      "warenwirtschaft-Produktnummer", "warenwirtschaft-Lagerfach", "warenwirtschaft-B2B_Preis",
      "warenwirtschaft-B2C_Preis", "warenwirtschaft-Qualitaet", "warenwirtschaft-warnung_bei",
      "warenwirtschaft-dienstleistung", "warenwirtschaft-seriennummer_nutzen",
      "warenwirtschaft-menge_als_zeit", "warenwirtschaft-steuersatz", "warenwirtschaft-id"});
}

namespace {

// "gerät-Gruppe" and "Geraet Gruppe" alike: lower case, umlauts spelled out, letters
// and digits only.
std::string csvHeaderKey(const std::string& text) {
  // Lower-casing comes first so that capital umlauts are caught by the replacements too. "Straße"
  // and "Strasse" both end as "strasse", "E-Mail" as "email"; a text of punctuation alone ends
  // empty.
  QString s = QString::fromStdString(text).toLower();
  s.replace(QChar(0xE4), QStringLiteral("ae"));
  s.replace(QChar(0xF6), QStringLiteral("oe"));
  s.replace(QChar(0xFC), QStringLiteral("ue"));
  s.replace(QChar(0xDF), QStringLiteral("ss"));
  QString out;
  for (QChar c : s)
    if (c.isLetterOrNumber()) out += c;
  return out.toStdString();
}

}  // namespace

std::vector<CsvImportAttribute> mapCsvColumns(std::vector<CsvImportAttribute> attributes,
                                              const std::vector<std::string>& headers) {
  std::vector<std::string> keys;
  for (const auto& h : headers) keys.push_back(csvHeaderKey(h));
  // The label, the export's header and that header without its prefix ("Ort").
  auto named = [&](const CsvImportAttribute& a) -> std::optional<long long> {
    // For the label "Stadt" with the header "kunde-Ort" the names are "stadt", "kundeort" and
    // "ort".
    std::vector<std::string> names{csvHeaderKey(a.label)};
    if (a.exportHeader) {
      names.push_back(csvHeaderKey(*a.exportHeader));
      // Only the first dash ends the prefix: "fehler-Anzahl-Reparaturen" leaves
      // "Anzahl-Reparaturen", compared as "anzahlreparaturen".
      const auto dash = a.exportHeader->find('-');
      if (dash != std::string::npos) names.push_back(csvHeaderKey(a.exportHeader->substr(dash + 1)));
    }
    // Columns are the outer loop, so the leftmost matching column wins, whichever of the names it
    // matches. Empty keys are passed over, so a column without a header is not matched.
    for (std::size_t c = 0; c < keys.size(); ++c)
      for (const std::string& n : names)
        if (!keys[c].empty() && keys[c] == n) return static_cast<long long>(c);
    return std::nullopt;
  };
  // One match on an ordinary attribute switches the whole file to mapping by name; fault prices
  // and derived attributes cannot do so.
  bool byName = false;
  for (const auto& a : attributes)
    if (!a.derived && a.type != T::errorPrice && named(a)) byName = true;
  // The cast comes before the subtraction, so a file without headers gives -1 instead of wrapping
  // around, and every attribute that is not derived then loses its column.
  const long long lastColumn = static_cast<long long>(headers.size()) - 1;
  if (!byName) {
    for (auto& a : attributes)
      if (!a.derived && a.column && *a.column > lastColumn) a.column.reset();
    return attributes;
  }
  // All names are matched before a position is used, so a position cannot take a column that a
  // later attribute is named for. With the headers "Firma", "Foo", "Titel" the customer number
  // loses position 0 to the firm, "anrede" keeps position 1, and the first name at position 3 lies
  // beyond the file and gets none.
  std::vector<std::optional<long long>> byHeader;
  std::vector<bool> claimed(headers.size(), false);
  for (const auto& a : attributes) {
    byHeader.push_back(a.derived || a.type == T::errorPrice ? std::nullopt : named(a));
    if (byHeader.back()) claimed[static_cast<std::size_t>(*byHeader.back())] = true;
  }
  // Last column found by name; a column held by position does not move it.
  long long rightmost = -1;
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    auto& a = attributes[i];
    if (a.derived || a.type == T::errorPrice) continue;
    // Not named: its own position still counts when no other attribute's name took it.
    const std::optional<long long> position =
        a.column && *a.column <= lastColumn && !claimed[static_cast<std::size_t>(*a.column)]
            ? a.column
            : std::nullopt;
    a.column = byHeader[i] ? byHeader[i] : position;
    if (byHeader[i]) rightmost = std::max(rightmost, *byHeader[i]);
  }
  // Runs after the loop above because it needs the final rightmost. An exported device file names
  // columns 0 to 4, so the prices start at 5; with just those five headers nothing is left to the
  // right and they stay unmapped.
  for (auto& a : attributes)
    if (a.type == T::errorPrice) {
      a.column = named(a);
      if (!a.column && rightmost < lastColumn) a.column = rightmost + 1;
    }
  return attributes;
}

}  // namespace korvanto
