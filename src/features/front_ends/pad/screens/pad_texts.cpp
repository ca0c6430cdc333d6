/*
 * Turns a request and the shop's notices into the German texts of the signature view. The
 * functions keep no state and can be called in any order. A request without a job yields empty
 * lists instead of an error, so the view then simply has no points or notices to show.
 */
#include "features/front_ends/pad/screens/pad_texts.h"

#include "core/number_text.h"
#include "core/utils/messages.h"
#include "packages/store_repository/utils/process_notices.h"

namespace korvanto {

QString padIntroduction(const JobToSign& request) {
  QString line = QStringLiteral("Sie");
  if (request.customerName)
    line += QStringLiteral(" (") + QString::fromStdString(*request.customerName) + ")";
  return line + QStringLiteral(" unterschreiben für:");
}

// Lower-casing first lets one spelling of each unit match all cases: "120 EUR" becomes "120 eur",
// then "120 ", then "120".
std::optional<double> padRepairAmount(const std::string& repairCost) {
  QString text = QString::fromStdString(repairCost).trimmed().toLower();
  // "euro" must go before "eur", or "120euro" would leave "120o".
  for (const char* unit : {"€", "euro", "eur"}) text.remove(QString::fromUtf8(unit));
  text = text.trimmed();
  // A blank field, or one holding only a unit, counts as no amount.
  if (text.isEmpty()) return std::nullopt;
  return num::parseDecimal(text.toStdString());
}

QStringList padSigningPoints(const JobToSign& request, bool showIMEI) {
  QStringList out;
  if (!request.job) return out;
  const Job& job = *request.job;
  const QString label =
      showIMEI ? QStringLiteral("IMEI-Nummer / Seriennummer") : QStringLiteral("Seriennummer");
  const QString imei = QString::fromStdString(job.imei);
  const QString additions = QString::fromStdString(job.additions);
  // Handing the device in lists its purpose, limit and data processing; every other type gets the
  // wording for receiving it back.
  if (request.type == SignatureType::jobCreated) {
    out << QStringLiteral("- Übergabe des Gerätes (") + QString::fromStdString(job.modell) +
               QStringLiteral(") mit der ") + label + ": " + imei + QStringLiteral(" zur Reparatur ") +
               QString::fromStdString(errorListToString(job.error));
    if (!additions.isEmpty())
      out << QStringLiteral(
                 "- Für den Zeitraum der Reparatur in der Werkstatt verbleibendes Zubehör: \"") +
                 additions + "\"";
    // A limit of nothing is no limit: as on the receipt, only an amount is named.
    if (auto amount = padRepairAmount(job.repairCost); amount && *amount > 0)
      out << QStringLiteral("- Freigabe der Reparatur bis zu einem Betrag von: ") +
                 QString::fromStdString(num::money(*amount));
    out << QStringLiteral("- Verarbeitung Ihrer persönlichen Daten nach DSGVO");
  } else {
    out << QStringLiteral("- Rückerhalt des Gerätes mit der ") + label + ": " + imei;
    if (!additions.isEmpty())
      out << QStringLiteral("- Für den Rückerhalt des Zubehörs: „") + additions + "“";
  }
  return out;
}

QStringList padNotices(const JobToSign& request, const std::vector<StoreNotice>& notices) {
  QStringList out;
  if (!request.job) return out;
  for (const auto& n : processNotices(notices, request.job->deviceID, request.job->error))
    out << QString::fromStdString(n.message);
  return out;
}

}  // namespace korvanto
