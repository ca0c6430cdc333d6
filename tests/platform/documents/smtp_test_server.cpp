/*
 * Runs a Python mail server as a child process and gives tests the mails it stores. The two sides
 * talk through files in a temporary folder: the server reports its port in one file and leaves
 * numbered mails in a subfolder. The constructor waits for the port, messages polls for mails, and
 * the destructor ends the server by closing its input. All servers of a test process share one
 * certificate.
 */
#include "platform/documents/smtp_test_server.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>
#include <chrono>
#include <thread>

namespace korvanto::test {
namespace {

// Both statics are set up once, on first use, and dir must come first because the lambda writes
// into it. The certificate is self-signed, so cert.pem also serves as the CA file.
const TempDir& certDir() {
  static TempDir dir;
  static const bool made = [] {
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                              "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost",
                              "-keyout", QString::fromStdString(dir.file("key.pem")), "-out",
                              QString::fromStdString(dir.file("cert.pem"))});
    openssl.waitForFinished(60000);
    return openssl.exitCode() == 0;
  }();
  // Stands outside the lambda so that every later caller fails too, not just the first.
  EXPECT_TRUE(made) << "openssl could not make the test certificate";
  return dir;
}

std::string python() {
  return QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

}  // namespace

std::string SmtpTestServer::caFile() {
  return certDir().file("cert.pem");
}

SmtpTestServer::SmtpTestServer(Mode mode, const std::string& auth) {
  QDir().mkpath(QString::fromStdString(dir_.file("mail")));
  const char* modeName = mode == Mode::ImplicitTls ? "implicit"
                         : mode == Mode::StartTls  ? "starttls"
                                                   : "plain";
  QStringList args{QString::fromStdString(sourceDir() + "/tests/platform/documents/smtp_server.py"),
                   "--folder",
                   QString::fromStdString(dir_.file("mail")),
                   "--port-file",
                   QString::fromStdString(dir_.file("port")),
                   "--mode",
                   modeName,
                   "--cert",
                   QString::fromStdString(certDir().file("cert.pem")),
                   "--key",
                   QString::fromStdString(certDir().file("key.pem"))};
  if (!auth.empty()) args << "--auth" << QString::fromStdString(auth);
  process_ = std::make_unique<QProcess>();
  process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_->start(QString::fromStdString(python()), args);
  // A loaded machine may take long to start Python.
  for (int i = 0; i < 1200 && port_ == 0; ++i) {
    // The port file is the sign that the server is ready; 1200 rounds of 50 ms wait up to about 60
    // s.
    if (QFile::exists(QString::fromStdString(dir_.file("port"))))
      port_ = std::stoi(readFile(dir_.file("port")));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // An ASSERT cannot be used in a constructor, so the test runs on with port 0.
  EXPECT_NE(port_, 0) << "SMTP test server did not start";
}

SmtpTestServer::~SmtpTestServer() {
  process_->closeWriteChannel();  // the server stops when its input closes
  if (!process_->waitForFinished(5000)) {
    process_->kill();
    process_->waitForFinished(2000);
  }
}

// Waits about 30 s at most (600 rounds of 50 ms), then returns what is there, so callers must
// check the size.
std::vector<Json> SmtpTestServer::messages(std::size_t atLeast) const {
  std::vector<Json> out;
  for (int attempt = 0; attempt < 600; ++attempt) {
    // Each round reads again from 001, so earlier results have to go.
    out.clear();
    for (int i = 1;; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "mail/%03d.json", i);
      // The first missing number ends the list.
      if (!QFile::exists(QString::fromStdString(dir_.file(name)))) break;
      out.push_back(Json::parse(readFile(dir_.file(name))));
    }
    if (out.size() >= atLeast) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return out;
}

// Counts from 1: messages()[0] belongs to rawMessage(1). It does not wait, so call messages first.
std::string SmtpTestServer::rawMessage(int index) const {
  char name[32];
  std::snprintf(name, sizeof name, "mail/%03d.eml", index);
  return readFile(dir_.file(name));
}

}  // namespace korvanto::test
