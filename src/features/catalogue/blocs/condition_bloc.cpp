#include "features/catalogue/blocs/condition_bloc.h"

namespace korvanto {

const CatalogueTexts& ConditionRow::texts() {
  static const CatalogueTexts t{
      .listName = QStringLiteral("conditions"),
      .editorName = QStringLiteral("addCondition"),
      .singular = QStringLiteral("Zustand"),
      .plural = QStringLiteral("Zustände"),
      .csvFile = "Zustände",
      .importCategory = "conditions",
      .collection = ids::conditions,
      .loadLog = "Fehler beim Laden der Zustände ",
      .exportLog = "Fehler beim Exportieren der Zustände ",
      .editorTitle = QStringLiteral("Zustand "),
      .deleteTooltip = QStringLiteral("Zustand löschen"),
      .article = QStringLiteral("der"),
      .saveLabel = QStringLiteral("Zustand"),
      .failureSubject = "Zustands",
      .savedText = QStringLiteral("der Zustand wurde erfolgreich gespeichert"),
      .createLog = "Fehler beim Erstellen eines Zustands ",
      .updateLog = "Fehler beim Bearbeiten eines Zustands ",
      .deleteLog = "Fehler beim Löschen eines Zustands ",
  };
  return t;
}

}  // namespace korvanto
