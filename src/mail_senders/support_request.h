#pragma once
// A support request on a computer that cannot send it: kept as a file instead.
#include <optional>
#include <string>

#include "mail_senders/mail_senders.h"

namespace korvanto {

// The support sender has what it needs to send (server, address, password).
bool supportSenderReady();
// The support's mailbox: support mails go there and a saved request names it. The
// setting SUPPORT_ADDRESS, else the support sender's own address
// (ERROR_SENDER_ADDRESS); none when neither holds an e-mail address.
std::optional<std::string> supportAddress();
// The request as sendSupportEmail words it, with the newest part of the log, as a text
// file in the Downloads folder ("Supportanfrage_<time>.txt"); its path.
std::string saveSupportRequest(SupportCategory category, const std::string& summary,
                               const std::string& contactEmail, const std::string& description);

}  // namespace korvanto
