#include "mail_senders/mail_senders.h"
#include "platform/mail/smtp_client.h"

namespace korvanto {

void sendTestEmail(const std::string& senderName, const std::string& recipient,
                   const CustomSMTP& smtp) {
  mail::MailMessage m;
  m.from = {smtp.userName, senderName};
  m.to = {recipient};
  m.subject = "SMTP-Server-Test";
  m.body =
      "Wenn Sie diese E-Mail erhalten haben, sind die Daten, die Sie in Korvanto eingegeben haben "
      "korrekt.\n\nDie "
      "Daten, die Sie eingegeben haben sind wie folgt:\nBenutzername: " +
      smtp.userName + "\nHost: " + smtp.host + "\nPort: " + std::to_string(smtp.port);
  mail::send(smtp.toSMTP(), m);
}

}  // namespace korvanto
