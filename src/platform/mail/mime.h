#pragma once
// The message text as it goes over SMTP: headers (RFC 5322 with RFC 2047 encoded
// words), a UTF-8 text part in quoted-printable and base64 attachments with
// RFC 2231 file names. Lines end in CRLF.
#include <string>
#include <string_view>

#include "platform/mail/mail_message.h"

namespace korvanto::mail {

// MailError unless the address is one plain mailbox (local@domain, no blanks,
// brackets or line breaks).
void checkAddress(std::string_view address);
// MailError when the value holds CR or LF (it would start a header of its own).
void checkHeaderValue(std::string_view what, std::string_view value);

// Checks every address and header value, then builds the message text.
std::string buildMime(const MailMessage& message);

// Pieces, exposed for tests.
std::string encodeWords(std::string_view utf8);      // RFC 2047 "B" words when needed
std::string quotedPrintable(std::string_view utf8);  // body lines joined with CRLF
std::string base64Lines(std::string_view bytes);     // 76-character lines

}  // namespace korvanto::mail
