#pragma once
// Sending over SMTP with libcurl: implicit TLS (smtps) or STARTTLS required,
// certificates always verified. One connection per message, closed after it.
//
// The setting "MAIL_CA_FILE" (env KORVANTO_MAIL_CA_FILE) names a file of trusted
// certificates to use instead of the system's (a server with its own CA).
#include "platform/mail/mail_message.h"

namespace korvanto::mail {

// Throws MailError ("E-Mail konnte nicht gesendet werden: ...") on any failure.
void send(const SmtpSettings& server, const MailMessage& message);

// The built-in senders, from the installation's settings. MailError naming the
// missing settings when one is not set up.
//   update sender:  UPDATE_SMTP_HOST, UPDATE_SMTP_PORT (465), UPDATE_SENDER_ADDRESS,
//                   UPDATE_PASSWORD
//   support sender: ERROR_SMTP_HOST (else UPDATE_SMTP_HOST), ERROR_SMTP_PORT (465),
//                   ERROR_SENDER_ADDRESS (the support mailbox), ERROR_PASSWORD
SmtpSettings builtInSender();
// The built-in sender's settings are all there.
bool builtInSenderSetUp();
SmtpSettings supportSender();

}  // namespace korvanto::mail
