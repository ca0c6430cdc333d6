#include "features/catalogue/blocs/error_bloc.h"

namespace korvanto {

const CatalogueTexts& ErrorRow::texts() {
  static const CatalogueTexts t{
      .listName = QStringLiteral("errors"),
      .editorName = QStringLiteral("addError"),
      .singular = QStringLiteral("Fehler"),
      .plural = QStringLiteral("Fehler"),
      .csvFile = "Fehler",
      .importCategory = "errors",
      .collection = ids::faults,
      .loadLog = "Fehler beim Laden der Fehler ",
      .exportLog = "Fehler beim Exportieren der Fehler ",
      .editorTitle = QStringLiteral("Fehler "),
      .deleteTooltip = QStringLiteral("Fehler löschen"),
      .article = QStringLiteral("der"),
      .saveLabel = QStringLiteral("Fehler"),
      .failureSubject = "Fehlers",
      .savedText = QStringLiteral("der Fehler wurde erfolgreich gespeichert"),
      .createLog = "Fehler beim Erstellen eines Fehlers ",
      .updateLog = "Fehler beim Bearbeiten eines Fehlers ",
      .deleteLog = "Fehler beim Löschen eines Fehlers ",
  };
  return t;
}

}  // namespace korvanto
