#pragma once
// A real SMTP server on loopback (aiosmtpd, see smtp_server.py) with a test
// certificate made by openssl when first needed.
#include <QProcess>
#include <memory>
#include <string>

#include "core/json.h"
#include "support/test_env.h"

namespace korvanto::test {

class SmtpTestServer {
 public:
  enum class Mode { ImplicitTls, StartTls, Plain };
  // auth: "user:password" the server asks for; empty = no login.
  explicit SmtpTestServer(Mode mode, const std::string& auth = "");
  ~SmtpTestServer();

  int port() const { return port_; }
  // The messages received so far, waiting up to half a minute for `atLeast` of them.
  std::vector<Json> messages(std::size_t atLeast = 0) const;
  std::string rawMessage(int index) const;  // 1-based as stored

  // Certificate file of the test CA (the server's self-signed certificate).
  static std::string caFile();

 private:
  TempDir dir_;
  std::unique_ptr<QProcess> process_;
  int port_ = 0;
};

}  // namespace korvanto::test
