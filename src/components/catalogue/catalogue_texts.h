#pragma once
// One row of the catalogue table: the words, file names and log texts that make a
// catalogue (conditions, statuses, handling types, faults, devices, customers) out of
// the one list-and-editor pattern.
#include <QString>
#include <map>
#include <string>

namespace korvanto {

struct CatalogueTexts {
  QString listName;    // objectName prefix of the list page ("conditions")
  QString editorName;  // ... of the editor page ("addCondition")
  QString singular;    // "Zustand"
  QString plural;      // "Zustände"
  std::string csvFile;         // export file name
  std::string importCategory;  // what the import page is told it imports
  std::string collection;      // the collection the import writes
  std::string loadLog;    // "" : a load failure is logged with its text alone
  std::string exportLog;  // ... an export failure
  QString editorTitle;    // "Zustand ", followed by "anlegen" or "bearbeiten"
  QString deleteTooltip;  // "Zustand löschen"
  QString article;        // of the delete dialog, "der"
  QString saveLabel;      // "Zustand", followed by " speichern"
  std::string failureArticle = "des";  // beim Speichern <article> <subject> ist ein Fehler …
  std::string failureSubject;          // "Zustands"
  QString savedText;           // "der Zustand wurde erfolgreich gespeichert"
  std::string createLog;  // "" : the failure's text alone
  std::string updateLog;
  std::string deleteLog;
  QString searchArticle = QStringLiteral("einem");
  QString searchHint;  // "": "Suche nach <searchArticle> <singular>"
  // The fields' names for a save refused as changed elsewhere (attribute -> label);
  // an attribute not listed is named by its key.
  std::map<std::string, QString> fieldLabels;
};

}  // namespace korvanto
