#include "components/failure_text.h"

#include <QRegularExpression>

namespace korvanto {

QString backendFailureText(int code) {
  if (code == 0) return QStringLiteral("Keine Verbindung zum Server.");
  if (code == 401) return QStringLiteral("Die Anmeldung ist abgelaufen oder wurde abgelehnt.");
  if (code == 403) return QStringLiteral("Dafür fehlt die Berechtigung.");
  if (code == 404) return QStringLiteral("Der Eintrag wurde nicht gefunden.");
  if (code == 409)
    return QStringLiteral("Der Eintrag wurde inzwischen geändert oder besteht bereits.");
  if (code == 408 || code == 504) return QStringLiteral("Der Server antwortet nicht.");
  if (code == 429) return QStringLiteral("Zu viele Anfragen, bitte kurz warten.");
  if (code >= 500) return QStringLiteral("Der Server hat einen Fehler gemeldet.");
  return QStringLiteral("Die Anfrage wurde vom Server abgelehnt.");
}

FailureText userFacingFailure(const QString& raw) {
  FailureText out{raw, QString()};
  static const QRegularExpression backend(
      QStringLiteral("AppwriteException: [^,]*, .*? \\((\\d+)\\)"),
      QRegularExpression::DotMatchesEverythingOption);
  QRegularExpressionMatch m = backend.match(out.shown);
  while (m.hasMatch()) {
    out.details += (out.details.isEmpty() ? QString() : QStringLiteral("\n")) + m.captured(0);
    out.shown.replace(m.capturedStart(0), m.capturedLength(0),
                      backendFailureText(m.captured(1).toInt()));
    m = backend.match(out.shown);
  }
  // A setting's name means nothing on screen.
  static const QRegularExpression missing(
      QStringLiteral("\\s*\\(es fehl(t|en) die Einstellung(en)? [^)]*\\)"));
  static const QRegularExpression name(QStringLiteral(
      "\\s*\\b(PARTNER_PORTAL_URL|STATUS_PAGE_URL|CUSTOMER_FRONTEND_URL|"
      "[A-Z][A-Z0-9]*_(URL|PASSWORD|HOST|PORT|ADDRESS|DIR|ENDPOINT|FILE))\\b"));
  if (missing.match(out.shown).hasMatch() || name.match(out.shown).hasMatch()) {
    out.details += (out.details.isEmpty() ? QString() : QStringLiteral("\n")) + raw;
    out.shown.replace(missing, QString());
    out.shown.replace(name, QString());
  }
  return out;
}

}  // namespace korvanto
