#include "features/catalogue/blocs/process_bloc.h"

namespace korvanto {

const CatalogueTexts& ProcessRow::texts() {
  static const CatalogueTexts t{
      .listName = QStringLiteral("processes"),
      .editorName = QStringLiteral("addProcess"),
      .singular = QStringLiteral("Auftragsabwicklung"),
      .plural = QStringLiteral("Auftragsabwicklungen"),
      .csvFile = "Auftragsabwicklungen",
      .importCategory = "processes",
      .collection = ids::processes,
      .loadLog = "",
      .exportLog = "Fehler beim Exportieren der Abwicklungen ",
      .editorTitle = QStringLiteral("Auftragsabwicklung "),
      .deleteTooltip = QStringLiteral("Auftragsabwicklung löschen"),
      .article = QStringLiteral("die"),
      .saveLabel = QStringLiteral("Auftragsabwicklung"),
      .failureArticle = "der",
      .failureSubject = "Auftragsabwicklung",
      .savedText = QStringLiteral("die Auftragsabwicklung wurde erfolgreich gespeichert"),
      .searchArticle = QStringLiteral("einer"),
  };
  return t;
}

}  // namespace korvanto
