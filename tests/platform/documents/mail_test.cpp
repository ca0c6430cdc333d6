/*
 * Checks outgoing mail from the text encoders up to whole deliveries against an SMTP server on
 * this machine. Delivery tests build a message, send it with settings that point at that server's
 * port, and compare what the server recorded with what went in. Failing sends are turned into
 * their error text and compared with the German wording, and the server's record must then still
 * be empty. The fixture puts the test CA into the environment for the length of each test, since
 * encrypted sends depend on it.
 */
#include <gtest/gtest.h>

#include <QByteArray>

#include "core/config.h"
#include "core/logger.h"
#include "platform/documents/smtp_test_server.h"
#include "platform/mail/mime.h"
#include "platform/mail/smtp_client.h"

namespace korvanto::mail {
namespace {

using test::ScopedEnv;
using test::SmtpTestServer;

// Works on counted bytes, so zero bytes survive. Qt skips characters that are not base64 instead
// of failing, so damaged data shows up as a content mismatch in the caller.
std::string fromBase64(const std::string& b64) {
  return QByteArray::fromBase64(QByteArray::fromStdString(b64)).toStdString();
}

bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// Runs the call and returns the MailError text ("" when nothing was thrown).
template <typename F>
std::string mailError(F&& call) {
  // Only MailError is turned into text; an exception of another type leaves the helper and fails
  // the test. A send that wrongly succeeds gives "", which matches none of the expected texts.
  try {
    call();
  } catch (const MailError& e) {
    return e.what();
  }
  return "";
}

// The host is fixed because the test certificate names only "localhost". Leaving out user and
// password gives settings without a login.
SmtpSettings local(int port, bool ssl, std::string user = "", std::string password = "") {
  return {"localhost", port, ssl, std::move(user), std::move(password)};
}

// A valid message without blind copies or attachments; tests change one thing in it, so a failure
// can be traced to that change.
MailMessage simple(std::string subject = "Test") {
  MailMessage m;
  m.from = {"werkstatt@example.de", "Werkstatt"};
  m.to = {"kunde@example.de"};
  m.subject = std::move(subject);
  m.body = "Hallo";
  return m;
}

class MailTest : public testing::Test {
 protected:
  // As a fixture member it is set before each test body runs and stays until the body has ended.
  ScopedEnv ca_{"KORVANTO_MAIL_CA_FILE", SmtpTestServer::caFile()};
};

TEST(Mime, QuotedPrintableKeepsLinesShortAndBytesExact) {
  struct Case {
    std::string in, out;
  };
  // A blank before a line end becomes "=20" because trailing blanks may be stripped on the way. A
  // leading dot is coded because a line with a single dot ends an SMTP message. A lone "\n"
  // becomes "\r\n", while an existing "\r\n" is not doubled.
  const Case cases[] = {
      {"Grüße = gut", "Gr=C3=BC=C3=9Fe =3D gut"},
      {"Ende mit Blank \nzwei", "Ende mit Blank=20\r\nzwei"},
      {".Punkt am Anfang", "=2EPunkt am Anfang"},
      {"a\r\nb", "a\r\nb"},
  };
  for (const Case& c : cases) EXPECT_EQ(quotedPrintable(c.in), c.out) << c.in;
  const std::string encoded = quotedPrintable(std::string(300, 'x') + "ä");
  std::size_t start = 0;
  // Measures each output line without its "\r\n". The last line has no line end, so the end of the
  // text stands in for it, and stepping two past that ends the loop.
  while (start < encoded.size()) {
    std::size_t end = encoded.find("\r\n", start);
    if (end == std::string::npos) end = encoded.size();
    EXPECT_LE(end - start, 76u);
    start = end + 2;
  }
  EXPECT_EQ(encodeWords("Auftrag 12345"), "Auftrag 12345");
  EXPECT_EQ(encodeWords("Grüße"), "=?UTF-8?B?R3LDvMOfZQ==?=");
}

TEST_F(MailTest, ImplicitTlsDeliversHeadersBodyAttachmentsAndBlindCopy) {
  SmtpTestServer server(SmtpTestServer::Mode::ImplicitTls, "werkstatt@example.de:geheim");
  std::string binary;
  // Every byte value once, including zero, CR and LF, which a text conversion would damage.
  for (int i = 0; i < 256; ++i) binary.push_back(static_cast<char>(i));
  MailMessage m;
  m.from = {"werkstatt@example.de", "Werkstatt Müller & Söhne \"Nord\""};
  m.to = {"kunde@example.de"};
  m.bcc = {"kopie@example.de"};
  // Too long for a single encoded word, so the decoded subject must join up again with no blank or
  // letter lost at the seams.
  m.subject =
      "Auftragsbestätigung zu 12345 – Grüße aus der Werkstatt, die einen recht langen Betreff "
      "schreibt";
  // Combines a line that starts with a dot, a line beyond the 76 character limit and letters
  // outside ASCII; the body must still come back identical.
  m.body = "Sehr verehrte/r Frau Şahin,\n\n.Punkt am Zeilenanfang\n" + std::string(120, 'x') +
           " Ende\nPreis: 12,50 €\n";
  m.attachments = {{"Auftrag_12345.pdf", binary}, {"Übersicht März – Grüße.txt", "Inhalt ä"}};
  send(local(server.port(), true, "werkstatt@example.de", "geheim"), m);

  const auto messages = server.messages(1);
  ASSERT_EQ(messages.size(), 1u);
  const Json& got = messages[0];
  EXPECT_TRUE(got["tls"].get<bool>());
  EXPECT_EQ(got["login"], "werkstatt@example.de");
  EXPECT_EQ(got["mail_from"], "werkstatt@example.de");
  EXPECT_EQ(got["rcpt_tos"], (Json{"kunde@example.de", "kopie@example.de"}));
  EXPECT_EQ(got["subject"], m.subject);
  // Quotes inside the display name are escaped and the whole name is quoted. A plain name such as
  // "Handy Klinik" is expected without quotes further down.
  EXPECT_EQ(got["from"], "\"Werkstatt Müller & Söhne \\\"Nord\\\"\" <werkstatt@example.de>");
  EXPECT_EQ(got["to"], "kunde@example.de");
  EXPECT_EQ(got["body"], m.body);
  ASSERT_EQ(got["attachments"].size(), 2u);
  EXPECT_EQ(got["attachments"][0]["filename"], "Auftrag_12345.pdf");
  // The attachment was given as a name and bytes only, and these bytes are no PDF, so the type
  // cannot come from the content.
  EXPECT_EQ(got["attachments"][0]["content_type"], "application/pdf");
  EXPECT_EQ(fromBase64(got["attachments"][0]["data"]), binary);
  EXPECT_EQ(got["attachments"][1]["filename"], "Übersicht März – Grüße.txt");
  EXPECT_EQ(fromBase64(got["attachments"][1]["data"]), "Inhalt ä");
  // The blind copy is only in the envelope.
  for (const auto& h : got["headers"]) EXPECT_NE(h, "Bcc");
  EXPECT_FALSE(contains(server.rawMessage(1), "kopie@example.de"));
}

TEST_F(MailTest, StartTlsIsRequiredWithoutImplicitTls) {
  {
    SmtpTestServer server(SmtpTestServer::Mode::StartTls, "user@example.de:pw");
    send(local(server.port(), false, "user@example.de", "pw"), simple("Über STARTTLS"));
    const auto messages = server.messages(1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0]["tls"].get<bool>());
    EXPECT_EQ(messages[0]["subject"], "Über STARTTLS");
  }
  {
    // A server that offers no encryption gets nothing, not even the login.
    SmtpTestServer server(SmtpTestServer::Mode::Plain);
    const std::string error =
        mailError([&] { send(local(server.port(), false, "user@example.de", "pw"), simple()); });
    EXPECT_TRUE(
        contains(error,
                 "E-Mail konnte nicht gesendet werden: Der Mail-Server bietet keine verschlüsselte "
                 "Verbindung (STARTTLS) an"))
        << error;
    EXPECT_TRUE(server.messages().empty());
  }
}

TEST_F(MailTest, ConnectionLoginAndCertificateFailuresAreReportedInGerman) {
  SmtpTestServer server(SmtpTestServer::Mode::ImplicitTls, "user@example.de:richtig");
  const std::string wrongLogin = mailError(
      [&] { send(local(server.port(), true, "user@example.de", "falsch-geheim"), simple()); });
  EXPECT_EQ(wrongLogin,
            "E-Mail konnte nicht gesendet werden: Anmeldung am Mail-Server fehlgeschlagen "
            "(Benutzername oder "
            "Passwort falsch)");

  {
    // Must end with this block: the send to the unknown recipient below has to get past the
    // certificate check before the server can refuse the address.
    ScopedEnv noCa("KORVANTO_MAIL_CA_FILE",
                   std::nullopt);  // the test CA is not trusted by the system
    const std::string untrusted = mailError(
        [&] { send(local(server.port(), true, "user@example.de", "richtig"), simple()); });
    EXPECT_TRUE(
        contains(untrusted,
                 "E-Mail konnte nicht gesendet werden: Das Zertifikat des Mail-Servers ist nicht "
                 "vertrauenswürdig"))
        << untrusted;
  }
  // The certificate names "localhost" only: the same server under its address is refused.
  const std::string wrongName = mailError([&] {
    // Written out instead of using local(), which fixes the host name. The login is right, so only
    // the name can be at fault.
    send({"127.0.0.1", server.port(), true, "user@example.de", "richtig"}, simple());
  });
  EXPECT_TRUE(contains(wrongName, "Das Zertifikat des Mail-Servers ist nicht vertrauenswürdig"))
      << wrongName;
  EXPECT_TRUE(server.messages().empty());

  MailMessage unknown = simple();
  // The regular recipient stays valid. One refused address must stop the whole message, so that
  // recipient gets nothing either.
  unknown.bcc = {"unbekannt@example.de"};
  const std::string rejected =
      mailError([&] { send(local(server.port(), true, "user@example.de", "richtig"), unknown); });
  EXPECT_TRUE(
      contains(rejected,
               "E-Mail konnte nicht gesendet werden: Der Mail-Server hat die Nachricht nicht "
               "angenommen"))
      << rejected;
  EXPECT_TRUE(contains(rejected, "550")) << rejected;
  EXPECT_TRUE(server.messages().empty());

  // Nothing is expected to listen on port 1, so this fails while connecting, before encryption or
  // login.
  const std::string refused = mailError([&] { send(local(1, true), simple()); });
  EXPECT_TRUE(contains(
      refused, "E-Mail konnte nicht gesendet werden: Keine Verbindung zum Mail-Server möglich"))
      << refused;

  // Flushed first, since a line still in the buffer would be missing from the file and the
  // password check would pass without having seen it.
  logger().flush();
  EXPECT_FALSE(contains(test::readFile(logger().filePath()), "falsch-geheim"));
}

TEST_F(MailTest, LineBreaksInHeadersAndBadAddressesAreRefusedBeforeSending) {
  SmtpTestServer server(SmtpTestServer::Mode::ImplicitTls);
  struct Case {
    const char* what;
    std::function<void(MailMessage&)> spoil;
    const char* error;
  };
  const Case cases[] = {
      {"subject", [](MailMessage& m) { m.subject = "Hallo\r\nBcc: fremd@example.de"; },
       "E-Mail konnte nicht gesendet werden: Der Betreff darf keinen Zeilenumbruch enthalten."},
      {"display name", [](MailMessage& m) { m.from.name = "Werkstatt\nX-Evil: 1"; },
       "E-Mail konnte nicht gesendet werden: Der Absendername darf keinen Zeilenumbruch "
       "enthalten."},
      {"attachment",
       [](MailMessage& m) {
         m.attachments = {{"a\r.pdf", "x"}};
       },
       "E-Mail konnte nicht gesendet werden: Der Name eines Anhangs darf keinen Zeilenumbruch "
       "enthalten."},
      {"recipient", [](MailMessage& m) { m.to = {"kunde@example.de\r\nRCPT TO:<x@y.de>"}; },
       "E-Mail konnte nicht gesendet werden: Ungültige E-Mail-Adresse \"kunde@example.de??RCPT "
       "TO:<x@y.de>\"."},
      {"blind copy", [](MailMessage& m) { m.bcc = {"kein-at-zeichen"}; },
       "E-Mail konnte nicht gesendet werden: Ungültige E-Mail-Adresse \"kein-at-zeichen\"."},
      {"sender", [](MailMessage& m) { m.from.address = "a@b@c.de"; },
       "E-Mail konnte nicht gesendet werden: Ungültige E-Mail-Adresse \"a@b@c.de\"."},
      {"no recipient", [](MailMessage& m) { m.to.clear(); },
       "E-Mail konnte nicht gesendet werden: Kein Empfänger angegeben."},
  };
  for (const Case& c : cases) {
    // A fresh message per case, so that one case's damage does not reach the next.
    MailMessage m = simple();
    c.spoil(m);
    EXPECT_EQ(mailError([&] { send(local(server.port(), true), m); }), c.error) << c.what;
  }
  EXPECT_TRUE(server.messages().empty());
}

TEST_F(MailTest, AttachmentsAreReadFromDiskUnderTheirOwnName) {
  test::TempDir dir;
  // The length is given because the zero byte would otherwise end the string: eight characters of
  // "%PDF-1.4" plus two bytes make 10.
  test::writeFile(dir.file("Rechnung_R-1.pdf"), std::string("%PDF-1.4\0\xff", 10));
  const MailAttachment a = MailAttachment::fromFile(dir.file("Rechnung_R-1.pdf"));
  EXPECT_EQ(a.fileName, "Rechnung_R-1.pdf");
  EXPECT_EQ(a.bytes, std::string("%PDF-1.4\0\xff", 10));
  EXPECT_EQ(mailError([&] { MailAttachment::fromFile(dir.file("fehlt.pdf")); }),
            "E-Mail konnte nicht gesendet werden: Anhang \"" + dir.file("fehlt.pdf") +
                "\" konnte nicht gelesen werden.");
}

TEST_F(MailTest, BuiltInSenderComesFromSettings) {
  // Settings already present on the machine would keep the error below from appearing, so the test
  // stops here. The port is checked too, although the error does not count it as missing.
  for (const char* key :
       {"UPDATE_SMTP_HOST", "UPDATE_SMTP_PORT", "UPDATE_SENDER_ADDRESS", "UPDATE_PASSWORD"})
    ASSERT_FALSE(config::value(key)) << key;
  EXPECT_EQ(mailError([] { builtInSender(); }),
            "E-Mail konnte nicht gesendet werden: Der eingebaute E-Mail-Versand ist nicht "
            "eingerichtet (es fehlen "
            "die Einstellungen UPDATE_SMTP_HOST, UPDATE_SENDER_ADDRESS, UPDATE_PASSWORD).");
  EXPECT_TRUE(contains(mailError([] { supportSender(); }), "ERROR_SENDER_ADDRESS, ERROR_PASSWORD"));

  SmtpTestServer server(SmtpTestServer::Mode::ImplicitTls, "info@hersteller.example:s3cret");
  // These need names: an unnamed object would be gone at the end of its own line. The host must
  // also last until supportSender() is called below.
  ScopedEnv host("KORVANTO_UPDATE_SMTP_HOST", "localhost");
  ScopedEnv port("KORVANTO_UPDATE_SMTP_PORT", std::to_string(server.port()));
  ScopedEnv address("KORVANTO_UPDATE_SENDER_ADDRESS", "info@hersteller.example");
  ScopedEnv password("KORVANTO_UPDATE_PASSWORD", "s3cret");
  const SmtpSettings builtIn = builtInSender();
  EXPECT_TRUE(builtIn.ssl);
  MailMessage m = simple("Über den eingebauten Versand");
  m.from = {builtIn.userName, "Handy Klinik"};
  send(builtIn, m);
  const auto messages = server.messages(1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["login"], "info@hersteller.example");
  EXPECT_EQ(messages[0]["from"], "Handy Klinik <info@hersteller.example>");
  // The support sender shares the host unless it has its own.
  ScopedEnv supportAddress("KORVANTO_ERROR_SENDER_ADDRESS", "support@hersteller.example");
  ScopedEnv supportPassword("KORVANTO_ERROR_PASSWORD", "x");
  EXPECT_EQ(supportSender().host, "localhost");
  // The port is not shared like the host: the update port still holds the test server's number,
  // yet 465 is expected here.
  EXPECT_EQ(supportSender().port, 465);
}

}  // namespace
}  // namespace korvanto::mail
