#pragma once
// One plain-text e-mail and the server it goes through.
#include <stdexcept>
#include <string>
#include <vector>

namespace korvanto::mail {

// Every failure of preparing or sending a mail; the text is German and fit to show.
class MailError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SmtpSettings {
  std::string host;
  int port = 465;
  bool ssl = true;  // implicit TLS; without it STARTTLS is required
  std::string userName;
  std::string password;  // never logged
};

struct MailAddress {
  std::string address;
  std::string name;  // display name, may be empty
};

struct MailAttachment {
  std::string fileName;
  std::string bytes;
  // Reads a file from disk under its own name; MailError when it cannot be read.
  static MailAttachment fromFile(const std::string& path);
  // Only the file's last maxBytes, starting at a whole line when it was cut.
  static MailAttachment fromFileTail(const std::string& path, long long maxBytes);
};

struct MailMessage {
  MailAddress from;
  std::vector<std::string> to;
  std::vector<std::string> bcc;  // envelope only, never a header
  std::string subject;
  std::string body;  // UTF-8, "\n" line breaks
  std::vector<MailAttachment> attachments;
};

}  // namespace korvanto::mail
