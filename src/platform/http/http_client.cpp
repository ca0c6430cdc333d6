#include "platform/http/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <thread>

#include "core/config.h"

namespace korvanto::http {
namespace {

struct HttpCurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct HttpListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct HttpUrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

void httpGlobalInit() {
  static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)done;
}

struct HttpBodySink {
  std::string* body;
  std::size_t maxBytes;  // 0: no limit
  bool tooLarge = false;
};

std::size_t httpCollectBody(char* data, std::size_t size, std::size_t count, void* userdata) {
  auto* sink = static_cast<HttpBodySink*>(userdata);
  if (sink->maxBytes && sink->body->size() + size * count > sink->maxBytes) {
    sink->tooLarge = true;
    return 0;  // libcurl stops the transfer
  }
  sink->body->append(data, size * count);
  return size * count;
}

// Keeps the reason phrase of the last status line (a 100 Continue comes first).
std::size_t httpCollectHeader(char* data, std::size_t size, std::size_t count, void* userdata) {
  const std::string line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    auto* reason = static_cast<std::string*>(userdata);
    reason->clear();
    const auto first = line.find(' ');
    const auto second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (second != std::string::npos) {
      *reason = line.substr(second + 1);
      while (!reason->empty() && (reason->back() == '\r' || reason->back() == '\n'))
        reason->pop_back();
    }
  }
  return size * count;
}

struct HttpTarget {
  std::string scheme;
  std::string host;
};

HttpTarget httpParseUrl(const std::string& url) {
  std::unique_ptr<CURLU, HttpUrlDeleter> u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
    throw HttpError("Ungültige Adresse des Dienstes.");
  HttpTarget t;
  for (auto [part, out] : {std::pair{CURLUPART_SCHEME, &t.scheme}, {CURLUPART_HOST, &t.host}}) {
    char* text = nullptr;
    if (curl_url_get(u.get(), part, &text, 0) != CURLUE_OK || !text)
      throw HttpError("Ungültige Adresse des Dienstes.");
    *out = text;
    curl_free(text);
  }
  return t;
}

bool httpLoopback(const std::string& host) {
  return host == "localhost" || host == "[::1]" || host == "::1" || host.rfind("127.", 0) == 0;
}

std::string httpLower(std::string text) {
  for (char& ch : text)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return text;
}

bool httpHeaderSafe(const std::string& text) {
  return text.find_first_of("\r\n") == std::string::npos && text.find('\0') == std::string::npos;
}

std::string httpDescribe(CURLcode code, const std::string& host) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return "Der Server " + host + " wurde nicht gefunden.";
    case CURLE_COULDNT_CONNECT:
      return "Keine Verbindung zu " + host + " möglich.";
    case CURLE_OPERATION_TIMEDOUT:
      return "Zeitüberschreitung bei der Anfrage an " + host + ".";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
      return "Das Zertifikat von " + host + " ist nicht vertrauenswürdig.";
    case CURLE_SSL_CONNECT_ERROR:
      return "Die verschlüsselte Verbindung zu " + host + " ist fehlgeschlagen.";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
      return "Die Verbindung zu " + host + " wurde unterbrochen.";
    default:
      return "Die Anfrage an " + host + " ist fehlgeschlagen (" + curl_easy_strerror(code) + ").";
  }
}

std::mutex g_sleeperMutex;
std::shared_ptr<Sleeper> g_sleeper;

}  // namespace

Response send(const Request& request) {
  if (request.method != "GET" && request.method != "POST" && request.method != "PUT" &&
      request.method != "DELETE")
    throw HttpError("Nicht unterstützte Anfragemethode.");
  const HttpTarget target = httpParseUrl(request.url);
  // Bearer tokens travel with every request: never in clear beyond this machine.
  if (target.scheme != "https" && !(target.scheme == "http" && httpLoopback(target.host)))
    throw HttpError("Der Dienst " + target.host +
                    " darf nur über eine verschlüsselte Verbindung (https) erreicht werden.");
  for (const auto& [name, value] : request.headers)
    if (name.empty() || !httpHeaderSafe(name) || name.find(':') != std::string::npos ||
        !httpHeaderSafe(value))
      throw HttpError("Ungültiger Kopfeintrag in der Anfrage.");

  httpGlobalInit();
  std::unique_ptr<CURL, HttpCurlDeleter> curl(curl_easy_init());
  if (!curl) throw HttpError("Interner Fehler beim Aufbau der Verbindung.");
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  const auto caFile = config::value("HTTP_CA_FILE");
  if (caFile) curl_easy_setopt(c, CURLOPT_CAINFO, caFile->c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(request.connectTimeout.count() * 1000));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout.count() * 1000));
  // The local machine is never reached through a proxy of the environment.
  if (httpLoopback(target.host)) curl_easy_setopt(c, CURLOPT_PROXY, "");

  const bool withBody =
      !request.body.empty() || request.method == "POST" || request.method == "PUT";
  if (request.method == "POST") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
  } else if (request.method != "GET") {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (withBody) {
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }

  curl_slist* raw = nullptr;
  for (const auto& [name, value] : request.headers)
    raw = curl_slist_append(raw, (name + ": " + value).c_str());
  // libcurl would add its own Content-Type and Expect lines to a body.
  bool hasContentType = false;
  for (const auto& [name, value] : request.headers)
    if (httpLower(name) == "content-type") hasContentType = true;
  if (withBody && !hasContentType) raw = curl_slist_append(raw, "Content-Type:");
  raw = curl_slist_append(raw, "Expect:");
  std::unique_ptr<curl_slist, HttpListDeleter> headers(raw);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

  Response response;
  HttpBodySink sink{&response.body, request.maxBodyBytes};
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &httpCollectBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &httpCollectHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &response.reason);

  const CURLcode rc = curl_easy_perform(c);
  if (sink.tooLarge) throw HttpError("Die Antwort von " + target.host + " ist zu groß.");
  if (rc != CURLE_OK) throw HttpError(httpDescribe(rc, target.host));
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

std::string serviceOrigin(const std::string& host) {
  if (host.empty() || host.find_first_of("/?#@ \\\r\n") != std::string::npos)
    throw HttpError("Ungültiger Servername \"" + host + "\" in den Einstellungen.");
  const std::string scheme = config::valueOr("LEXOFFICE_SCHEME", "https");
  if (scheme != "https" && scheme != "http")
    throw HttpError("Ungültiges Protokoll \"" + scheme + "\" in den Einstellungen.");
  std::string origin = scheme + "://" + host;
  if (const auto port = config::value("LEXOFFICE_PORT"); port && !port->empty()) {
    if (port->size() > 5 || port->find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(*port) < 1 || std::stoi(*port) > 65535)
      throw HttpError("Ungültiger Port \"" + *port + "\" in den Einstellungen.");
    origin += ":" + *port;
  }
  return origin;
}

std::string percentEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char ch : text) {
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
        ch == '-' || ch == '.' || ch == '_' || ch == '~') {
      out += static_cast<char>(ch);
    } else {
      out += '%';
      out += hex[ch >> 4];
      out += hex[ch & 0xF];
    }
  }
  return out;
}

void pause(std::chrono::milliseconds duration) {
  std::shared_ptr<Sleeper> sleeper;
  {
    std::lock_guard lock(g_sleeperMutex);
    sleeper = g_sleeper;
  }
  if (sleeper)
    (*sleeper)(duration);
  else
    std::this_thread::sleep_for(duration);
}

void setSleeper(Sleeper sleeper) {
  std::lock_guard lock(g_sleeperMutex);
  g_sleeper = sleeper ? std::make_shared<Sleeper>(std::move(sleeper)) : nullptr;
}

}  // namespace korvanto::http
