#include "features/catalogue/blocs/status_bloc.h"

namespace korvanto {

const CatalogueTexts& StatusRow::texts() {
  static const CatalogueTexts t{
      .listName = QStringLiteral("statuses"),
      .editorName = QStringLiteral("addStatus"),
      .singular = QStringLiteral("Status"),
      .plural = QStringLiteral("Status"),
      .csvFile = "Status",
      .importCategory = "status",
      .collection = ids::statuses,
      .loadLog = "",
      .exportLog = "Fehler beim Exportieren der Status ",
      .editorTitle = QStringLiteral("Status "),
      .deleteTooltip = QStringLiteral("Status löschen"),
      .article = QStringLiteral("der"),
      .saveLabel = QStringLiteral("Status"),
      .failureSubject = "Status",
      .savedText = QStringLiteral("der Status wurde erfolgreich gespeichert"),
      .fieldLabels = {{"name", QStringLiteral("Bezeichnung")},
                      {"index", QStringLiteral("Index")},
                      {"type", QStringLiteral("Typ")},
                      {"repeatTime", QStringLiteral("Wiedervorlage nach (Tage)")},
                      {"color", QStringLiteral("Farbe")},
                      {"external", QStringLiteral("Extern")},
                      {"internal", QStringLiteral("Intern")},
                      {"emailText", QStringLiteral("E-Mail-Text")},
                      {"notification", QStringLiteral("Benachrichtigung")}},
  };
  return t;
}

StatusChoices StatusRow::extraFor(const std::optional<Status>& s) {
  if (!s) return {};
  return {.type = s->type,
          .automaticNotification = s->notification,
          .internal = s->internal,
          .external = s->external,
          .color = s->color};
}

void StatusRow::apply(StatusChoices& choices, const ChangeStatusValue& change) {
  if (change.automaticNotification) choices.automaticNotification = *change.automaticNotification;
  if (change.type) choices.type = *change.type;
  if (change.color) choices.color = *change.color;
  if (change.internal) choices.internal = *change.internal;
  if (change.external) choices.external = *change.external;
}

}  // namespace korvanto
