#pragma once
// A support request on a computer that cannot send it: kept as a file instead.
#include <string>

#include "mail_senders/mail_senders.h"

namespace korvanto {

// The support sender has what it needs to send (server, address, password).
bool supportSenderReady();
// The request as sendSupportEmail words it, with the newest part of the log, as a text
// file in the Downloads folder ("Supportanfrage_<time>.txt"); its path.
std::string saveSupportRequest(SupportCategory category, const std::string& summary,
                               const std::string& contactEmail, const std::string& description);

}  // namespace korvanto
