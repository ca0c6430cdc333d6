#include <QFile>
#include <QRegularExpression>

#include "core/config.h"
#include "core/date_time.h"
#include "core/logger.h"
#include "core/utils/file_names.h"
#include "core/utils/files.h"
#include "core/version.h"
#include "mail_senders/mail_senders.h"
#include "mail_senders/support_request.h"
#include "platform/mail/smtp_client.h"

namespace korvanto {

std::string supportCategoryText(SupportCategory category) {
  switch (category) {
    case SupportCategory::errorRequest:
      return "Fehler in der Software";
    case SupportCategory::featureRequest:
      return "Funktionswunsch";
    case SupportCategory::other:
      return "Sonstiges";
    case SupportCategory::generalRequest:
      break;
  }
  return "Allgemeine Anfrage";
}

namespace {

std::string supportRequestText(SupportCategory category, const std::string& summary,
                               const std::string& contactEmail, const std::string& description) {
  return "Es wurde eine Supportanfrage über den Bereich „Support“ in Korvanto "
         "eingeschickt:\n\nArt der Anfrage: " +
         supportCategoryText(category) + "\nKurzfassung: " + summary +
         "\nE-Mail-Adresse: " + contactEmail + "\n\nBeschreibung der Anfrage:\n" + description +
         "\n\nDateTime: " + DateTime::now().toIso8601String() + "\nVersion: " + kAppVersion +
         "\nBuild: " + std::to_string(kAppBuildNumber);
}

}  // namespace

std::optional<std::string> supportAddress() {
  for (const char* key : {"SUPPORT_ADDRESS", "ERROR_SENDER_ADDRESS"}) {
    auto value = config::value(key);
    if (!value) continue;
    const QString address = QString::fromStdString(*value).trimmed();
    // One address: a name part, "@" and a domain, nothing a mail header could split.
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at > 0 && at < address.size() - 1 && address.indexOf(QLatin1Char('@'), at + 1) < 0 &&
        !address.contains(QRegularExpression(QStringLiteral("[\\s,;<>\"]"))))
      return address.toStdString();
  }
  return std::nullopt;
}

bool supportSenderReady() {
  try {
    mail::supportSender();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string saveSupportRequest(SupportCategory category, const std::string& summary,
                               const std::string& contactEmail, const std::string& description) {
  std::string text = supportRequestText(category, summary, contactEmail, description);
  logger().flush();
  const std::string log = logger().filePath();
  if (QFile::exists(QString::fromStdString(log))) {
    const mail::MailAttachment tail = mail::MailAttachment::fromFileTail(log, kSupportLogBytes);
    text += "\n\n----- Protokoll (" + tail.fileName + ") -----\n" + tail.bytes;
  } else {
    text += "\n\n(keine Protokolldatei vorhanden)\n";
  }
  return writeDownload("Supportanfrage_" + fileTimeStamp(DateTime::now()) + ".txt", text);
}

void sendSupportEmail(SupportCategory category, const std::string& summary,
                      const std::string& contactEmail, const std::string& description) {
  const mail::SmtpSettings server = mail::supportSender();
  mail::MailMessage m;
  m.from = {server.userName, "Korvanto Support"};
  m.to = {supportAddress().value_or(server.userName)};
  m.subject = "Supportanfrage";
  // The contact address is text only: never a recipient or reply address.
  m.body = supportRequestText(category, summary, contactEmail, description);
  logger().flush();
  const std::string log = logger().filePath();
  // A request without log is still worth sending.
  // The newest part only: the log never rotates, and a large one would get every
  // request refused by the mail server.
  if (QFile::exists(QString::fromStdString(log)))
    m.attachments.push_back(mail::MailAttachment::fromFileTail(log, kSupportLogBytes));
  else
    logger().i("Supportanfrage ohne Protokolldatei: " + log + " fehlt");
  mail::send(server, m);
}

}  // namespace korvanto
