#pragma once
#include <string>

#include "core/json.h"
#include "platform/mail/mail_message.h"

namespace korvanto {

// The shop's own outgoing mail server.
struct CustomSMTP {
  std::string userName;
  std::string password;  // empty when not known (a restored backup carries none)
  std::string host;
  long long port = 0;
  bool ssl = false;

  // Compares by value (including the password).
  bool operator==(const CustomSMTP&) const = default;

  Json toJson() const;
  // Without the password: the form written into backup files.
  Json toJsonWithoutPassword() const;
  static CustomSMTP fromJson(const Json& map);
  // The backup form: like fromJson, but a missing password reads as empty.
  static CustomSMTP fromBackupJson(const Json& map);
  // The server for the mail client; certificates are always checked.
  mail::SmtpSettings toSMTP() const;
};

}  // namespace korvanto
