#include "platform/mail/smtp_client.h"

#include <curl/curl.h>

#include <cstring>
#include <memory>

#include "core/config.h"
#include "core/logger.h"
#include "platform/mail/mime.h"

namespace korvanto::mail {
namespace {

constexpr const char* kFailed = "E-Mail konnte nicht gesendet werden: ";

struct Upload {
  const std::string* data;
  std::size_t offset = 0;
};

std::size_t readChunk(char* buffer, std::size_t size, std::size_t count, void* userdata) {
  auto* up = static_cast<Upload*>(userdata);
  const std::size_t n = std::min(size * count, up->data->size() - up->offset);
  std::memcpy(buffer, up->data->data() + up->offset, n);
  up->offset += n;
  return n;
}

std::string describe(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return "Der Mail-Server wurde nicht gefunden";
    case CURLE_COULDNT_CONNECT:
      return "Keine Verbindung zum Mail-Server möglich";
    case CURLE_OPERATION_TIMEDOUT:
      return "Zeitüberschreitung bei der Verbindung zum Mail-Server";
    case CURLE_LOGIN_DENIED:
      return "Anmeldung am Mail-Server fehlgeschlagen (Benutzername oder Passwort falsch)";
    case CURLE_USE_SSL_FAILED:
      return "Der Mail-Server bietet keine verschlüsselte Verbindung (STARTTLS) an";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
      return "Das Zertifikat des Mail-Servers ist nicht vertrauenswürdig";
    case CURLE_SSL_CONNECT_ERROR:
      return "Die verschlüsselte Verbindung zum Mail-Server ist fehlgeschlagen";
    case CURLE_SEND_ERROR:  // also a sender or recipient the server refuses
      return "Der Mail-Server hat die Nachricht nicht angenommen";
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
      return "Die Verbindung zum Mail-Server wurde unterbrochen";
    default:
      return std::string("Der Mail-Server hat die Nachricht abgelehnt (") +
             curl_easy_strerror(code) + ")";
  }
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

void ensureGlobalInit() {
  static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)done;
}

std::string missingList(const std::vector<std::string>& missing) {
  std::string out;
  for (const auto& m : missing) out += (out.empty() ? "" : ", ") + m;
  return out;
}

SmtpSettings configured(const char* name, const std::optional<std::string>& host,
                        const char* hostKey, const char* portKey, const char* addressKey,
                        const std::optional<std::string>& password, const char* passwordKey) {
  std::vector<std::string> missing;
  const auto address = config::value(addressKey);
  if (!host) missing.push_back(hostKey);
  if (!address) missing.push_back(addressKey);
  if (!password) missing.push_back(passwordKey);
  if (!missing.empty())
    throw MailError(std::string(kFailed) + "Der " + name +
                    " ist nicht eingerichtet (es fehlen die Einstellungen " + missingList(missing) +
                    ").");
  SmtpSettings s;
  s.host = *host;
  s.port = 465;
  if (const auto port = config::value(portKey)) {
    try {
      s.port = std::stoi(*port);
    } catch (const std::exception&) {
      throw MailError(std::string(kFailed) + "Die Einstellung " + portKey +
                      " ist keine Portnummer.");
    }
  }
  s.ssl = true;
  s.userName = *address;
  s.password = *password;
  return s;
}

}  // namespace

void send(const SmtpSettings& server, const MailMessage& message) {
  const std::string mime = buildMime(message);  // checks addresses and header values first
  if (server.host.empty() || server.host.find_first_of("/\r\n @") != std::string::npos)
    throw MailError(std::string(kFailed) + "Ungültiger Mail-Server \"" + server.host + "\".");
  if (server.port <= 0 || server.port > 65535)
    throw MailError(std::string(kFailed) + "Ungültiger Port " + std::to_string(server.port) + ".");

  ensureGlobalInit();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) throw MailError(std::string(kFailed) + "Interner Fehler beim Aufbau der Verbindung.");
  CURL* c = curl.get();
  const std::string url = std::string(server.ssl ? "smtps://" : "smtp://") + server.host + ":" +
                          std::to_string(server.port);
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // Never plain text: without implicit TLS the server must offer STARTTLS.
  if (!server.ssl) curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  const auto caFile = config::value("MAIL_CA_FILE");
  if (caFile) curl_easy_setopt(c, CURLOPT_CAINFO, caFile->c_str());
  if (!server.userName.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, server.userName.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, server.password.c_str());
  }
  const std::string from = "<" + message.from.address + ">";
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  curl_slist* raw = nullptr;
  for (const auto* list : {&message.to, &message.bcc})
    for (const std::string& a : *list) raw = curl_slist_append(raw, ("<" + a + ">").c_str());
  std::unique_ptr<curl_slist, ListDeleter> rcpt(raw);
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
  Upload upload{&mime};
  curl_easy_setopt(c, CURLOPT_READFUNCTION, &readChunk);
  curl_easy_setopt(c, CURLOPT_READDATA, &upload);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(mime.size()));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // A server that does not answer must not hold the caller forever.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 120L);
  char errorText[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);

  const CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK) {
    std::string text = describe(rc);
    if (errorText[0] && rc != CURLE_LOGIN_DENIED) text += std::string(": ") + errorText;
    logger().e("E-Mail an " + std::to_string(message.to.size() + message.bcc.size()) +
               " Empfänger über " + server.host + ":" + std::to_string(server.port) +
               " fehlgeschlagen: " + text);
    throw MailError(kFailed + text);
  }
  logger().i("E-Mail über " + server.host + ":" + std::to_string(server.port) + " gesendet");
}

SmtpSettings builtInSender() {
  return configured("eingebaute E-Mail-Versand", config::value("UPDATE_SMTP_HOST"),
                    "UPDATE_SMTP_HOST", "UPDATE_SMTP_PORT", "UPDATE_SENDER_ADDRESS",
                    config::updateSenderPassword(), "UPDATE_PASSWORD");
}

bool builtInSenderSetUp() {
  return config::value("UPDATE_SMTP_HOST") && config::value("UPDATE_SENDER_ADDRESS") &&
         config::updateSenderPassword();
}

SmtpSettings supportSender() {
  auto host = config::value("ERROR_SMTP_HOST");
  if (!host) host = config::value("UPDATE_SMTP_HOST");
  return configured("Versand an den Support", host, "ERROR_SMTP_HOST", "ERROR_SMTP_PORT",
                    "ERROR_SENDER_ADDRESS", config::errorSenderPassword(), "ERROR_PASSWORD");
}

}  // namespace korvanto::mail
