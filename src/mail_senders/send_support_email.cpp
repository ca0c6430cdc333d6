#include <QFile>

#include "core/date_time.h"
#include "core/logger.h"
#include "core/version.h"
#include "mail_senders/mail_senders.h"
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

void sendSupportEmail(SupportCategory category, const std::string& summary,
                      const std::string& contactEmail, const std::string& description) {
  const mail::SmtpSettings server = mail::supportSender();
  mail::MailMessage m;
  m.from = {server.userName, "Korvanto Support"};
  m.to = {server.userName};
  m.subject = "Support Anfrage";
  // The contact address is text only: never a recipient or reply address.
  m.body =
      "Es wurde eine Supportanfrage über den Korvanto Support Tab eingeschickt:\n\nArt der "
      "Anfrage: " +
      supportCategoryText(category) + "\nKurzfassung: " + summary +
      "\nEmail Adresse: " + contactEmail + "\n\nBeschreibung der Anfrage:\n" + description +
      "\n\nDateTime: " + DateTime::now().toIso8601String() + "\nVersion: " + kAppVersion +
      "\nBuild: " + std::to_string(kAppBuildNumber);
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
