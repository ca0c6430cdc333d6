#include "components/failure_text.h"

#include <QHash>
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

namespace {

// The form's label of a stored attribute, so that a refusal names the field as the shop
// sees it; the collection decides where one key means different fields.
QString storedFieldLabel(const QString& collection, const QString& key) {
  static const QHash<QString, QString> byCollection = {
      {QStringLiteral("deliveryTargets/firm"), QStringLiteral("Firma")},
      {QStringLiteral("deliveryTargets/partner"), QStringLiteral("Ansprechpartner")},
      {QStringLiteral("deliveryTargets/plzCity"), QStringLiteral("PLZ und Ort")},
      {QStringLiteral("stores/email"), QStringLiteral("E-Mail")},
      {QStringLiteral("stores/telephoneNumber"), QStringLiteral("Telefonnummer")},
      {QStringLiteral("branches/telephoneNumber"), QStringLiteral("Telefonnummer")},
      {QStringLiteral("offers/offerName"), QStringLiteral("Angebotsname")},
      {QStringLiteral("offers/line1"), QStringLiteral("Zeile 1")},
      {QStringLiteral("offers/line2"), QStringLiteral("Zeile 2")},
      {QStringLiteral("offers/line3"), QStringLiteral("Zeile 3")},
      {QStringLiteral("partnerEstimates/email"), QStringLiteral("E-Mail-Adresse")},
      {QStringLiteral("partnerEstimates/phonenNumber"), QStringLiteral("Telefon")},
      {QStringLiteral("loaners/name"), QStringLiteral("Name")},
      {QStringLiteral("loaners/historie"), QStringLiteral("Historie")},
      {QStringLiteral("storagePlaces/name"), QStringLiteral("Bezeichnung")},
      {QStringLiteral("branches/email"), QStringLiteral("E-Mail-Adresse")},
      {QStringLiteral("customers/number"), QStringLiteral("Kundennummer")},
      {QStringLiteral("customers/street"), QStringLiteral("Straße und Hausnummer")},
      {QStringLiteral("customers/plz"), QStringLiteral("Postleitzahl")},
      {QStringLiteral("customers/city"), QStringLiteral("Stadt")},
      {QStringLiteral("customers/email"), QStringLiteral("E-Mail-Adresse")},
      {QStringLiteral("customers/mobile"), QStringLiteral("Mobilnummer")},
      {QStringLiteral("customers/notice"), QStringLiteral("Hinweise")},
      {QStringLiteral("stores/storeName"), QStringLiteral("Shop-Name")},
      {QStringLiteral("stores/street"), QStringLiteral("Straße und Hausnummer")},
      {QStringLiteral("stores/plz"), QStringLiteral("Postleitzahl")},
      {QStringLiteral("stores/url"), QStringLiteral("Website")},
      {QStringLiteral("stores/taxNumber"), QStringLiteral("Steuernummer / USt-IdNr.")},
      {QStringLiteral("stores/bccEmail"), QStringLiteral("BCC-E-Mail")},
      {QStringLiteral("stores/email_signature"), QStringLiteral("E-Mail-Signatur")},
      {QStringLiteral("stores/jobEmail"), QStringLiteral("Auftrags-E-Mail")},
      {QStringLiteral("stores/kvaEmail"), QStringLiteral("KVA-E-Mail")},
      {QStringLiteral("stores/invoiceEmail"), QStringLiteral("Rechnungs-E-Mail")},
      {QStringLiteral("stores/kvaFooter"), QStringLiteral("KVA Hinweis")},
      {QStringLiteral("stores/invoiceText"), QStringLiteral("Rechnungshinweis")},
      {QStringLiteral("stores/addCustomerPin"), QStringLiteral("Kiosk-PIN")},
      {QStringLiteral("stores/customSMTP"), QStringLiteral("E-Mail-Server")},
      {QStringLiteral("stores/storeNotices"), QStringLiteral("Hinweis")},
      {QStringLiteral("stores/checklist"), QStringLiteral("Kriterium")},
      {QStringLiteral("parts/name"), QStringLiteral("Produktbezeichnung")},
      {QStringLiteral("parts/partNumber"), QStringLiteral("Produktnummer")},
      {QStringLiteral("parts/description"), QStringLiteral("Produktbeschreibung")},
      {QStringLiteral("parts/storage"), QStringLiteral("Lager")},
      {QStringLiteral("statuses/name"), QStringLiteral("Bezeichnung")},
      {QStringLiteral("faults/name"), QStringLiteral("Bezeichnung")},
      {QStringLiteral("conditions/name"), QStringLiteral("Bezeichnung")},
      {QStringLiteral("processes/name"), QStringLiteral("Bezeichnung")},
      {QStringLiteral("devices/group"), QStringLiteral("Gruppe")},
      {QStringLiteral("devices/manufacturer"), QStringLiteral("Marke")},
      {QStringLiteral("devices/tags"), QStringLiteral("Untergruppe")},
      {QStringLiteral("manufacturers/imageUrl"), QStringLiteral("Link zum Logo")},
      {QStringLiteral("invoices/taxID"), QStringLiteral("Steuer-ID")},
      {QStringLiteral("invoices/header"), QStringLiteral("Einleitung")},
      {QStringLiteral("invoices/positions"), QStringLiteral("Rechnungsposition")},
  };
  static const QHash<QString, QString> byKey = {
      {QStringLiteral("anrede"), QStringLiteral("Anrede")},
      {QStringLiteral("titel"), QStringLiteral("Titel")},
      {QStringLiteral("firstName"), QStringLiteral("Vorname")},
      {QStringLiteral("lastName"), QStringLiteral("Nachname")},
      {QStringLiteral("firm"), QStringLiteral("Firma")},
      {QStringLiteral("street"), QStringLiteral("Straße")},
      {QStringLiteral("plz"), QStringLiteral("PLZ")},
      {QStringLiteral("city"), QStringLiteral("Ort")},
      {QStringLiteral("email"), QStringLiteral("E-Mail")},
      {QStringLiteral("mobile"), QStringLiteral("Mobil")},
      {QStringLiteral("telephone"), QStringLiteral("Telefon")},
      {QStringLiteral("telephoneNumber"), QStringLiteral("Telefonnummer")},
      {QStringLiteral("notice"), QStringLiteral("Notizen")},
      {QStringLiteral("notes"), QStringLiteral("Notizen")},
      {QStringLiteral("number"), QStringLiteral("Nummer")},
      {QStringLiteral("name"), QStringLiteral("Name")},
      {QStringLiteral("group"), QStringLiteral("Gerätegruppe")},
      {QStringLiteral("manufacturer"), QStringLiteral("Hersteller")},
      {QStringLiteral("modell"), QStringLiteral("Modell")},
      {QStringLiteral("color"), QStringLiteral("Farbe")},
      {QStringLiteral("imei"), QStringLiteral("IMEI / Seriennummer")},
      {QStringLiteral("reference"), QStringLiteral("Referenz")},
      {QStringLiteral("code"), QStringLiteral("Gerätecode")},
      {QStringLiteral("additions"), QStringLiteral("Zubehör")},
      {QStringLiteral("errorNotes"), QStringLiteral("Fehlerergänzung")},
      {QStringLiteral("conditionNotes"), QStringLiteral("Zustandsergänzung")},
      {QStringLiteral("internalNotes"), QStringLiteral("Interne Notizen")},
      {QStringLiteral("trackingNumber"), QStringLiteral("Sendungsnummer")},
      {QStringLiteral("deliveryService"), QStringLiteral("Versanddienstleister")},
      {QStringLiteral("deliveryNoteFreetext"), QStringLiteral("Freitext")},
      {QStringLiteral("kvaDescription"), QStringLiteral("Beschreibung")},
      {QStringLiteral("declineReason"), QStringLiteral("Ablehnungsgrund")},
      {QStringLiteral("description"), QStringLiteral("Beschreibung")},
      {QStringLiteral("phonenNumber"), QStringLiteral("Telefonnummer")},
      {QStringLiteral("emailText"), QStringLiteral("E-Mail-Text")},
      {QStringLiteral("branchLetter"), QStringLiteral("Kürzel")},
      {QStringLiteral("storeName"), QStringLiteral("Shopname")},
      {QStringLiteral("taxNumber"), QStringLiteral("Steuernummer")},
      {QStringLiteral("bccEmail"), QStringLiteral("BCC-Adresse")},
      {QStringLiteral("url"), QStringLiteral("Webseite")},
      {QStringLiteral("addCustomerPin"), QStringLiteral("PIN")},
      {QStringLiteral("partNumber"), QStringLiteral("Artikelnummer")},
      {QStringLiteral("quality"), QStringLiteral("Qualität")},
      {QStringLiteral("supplier"), QStringLiteral("Lieferant")},
      {QStringLiteral("deliveryNoteNumber"), QStringLiteral("Lieferscheinnummer")},
      {QStringLiteral("offerName"), QStringLiteral("Name des Angebots")},
      {QStringLiteral("header"), QStringLiteral("Kopftext")},
      {QStringLiteral("freeText"), QStringLiteral("Freitext")},
      {QStringLiteral("taxID"), QStringLiteral("Umsatzsteuer-ID")},
      {QStringLiteral("categoryName"), QStringLiteral("Name")},
  };
  const auto specific = byCollection.find(collection + QLatin1Char('/') + key);
  if (specific != byCollection.end()) return *specific;
  return byKey.value(key);
}

// A document the store refused for one of its values ("Invalid document structure"):
// the field by its label and, for a text, how long it may be. The collection and the
// attribute's key mean nothing on screen.
QString refusedValueText(const QString& message, const QString& detail) {
  static const QRegularExpression attribute(QStringLiteral("[Aa]ttribute \"([^\"]+)\""));
  static const QRegularExpression collection(QStringLiteral("collection \"([^\"]+)\""));
  static const QRegularExpression longest(QStringLiteral("no longer than (\\d+) chars"));
  auto key = attribute.match(message);
  if (!key.hasMatch()) key = attribute.match(detail);
  const QString label = key.hasMatch()
                            ? storedFieldLabel(collection.match(detail).captured(1), key.captured(1))
                            : QString();
  const auto limit = longest.match(message);
  if (limit.hasMatch())
    return label.isEmpty()
               ? QStringLiteral("Ein Text ist zu lang: höchstens %1 Zeichen").arg(limit.captured(1))
               : QStringLiteral("%1: höchstens %2 Zeichen").arg(label, limit.captured(1));
  if (!label.isEmpty())
    return QStringLiteral("Der Wert im Feld „%1“ wurde nicht angenommen.").arg(label);
  return QStringLiteral("Ein Wert wurde vom Server nicht angenommen.");
}

}  // namespace

FailureText userFacingFailure(const QString& raw) {
  FailureText out{raw, QString()};
  // A server's report, with where it happened in brackets when the store said so.
  static const QRegularExpression backend(
      QStringLiteral("AppwriteException: ([^,]*), (.*?) \\((\\d+)\\)(?: \\[([^\\]]*)\\])?"),
      QRegularExpression::DotMatchesEverythingOption);
  QRegularExpressionMatch m = backend.match(out.shown);
  while (m.hasMatch()) {
    out.details += (out.details.isEmpty() ? QString() : QStringLiteral("\n")) + m.captured(0);
    const QString said = m.captured(1) == QLatin1String("document_invalid_structure")
                             ? refusedValueText(m.captured(2), m.captured(4))
                             : backendFailureText(m.captured(3).toInt());
    out.shown.replace(m.capturedStart(0), m.capturedLength(0), said);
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
