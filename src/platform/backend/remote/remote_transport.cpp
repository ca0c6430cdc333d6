/*
 * Turns a Call into an HTTP exchange and gives back an Answer, or throws a BackendException. A
 * call passes down through json, expect, send and once: once does a single transfer, send repeats
 * it where allowed, expect refuses a status outside 200 to 299, and json demands a JSON object.
 * Exceptions carry the HTTP status when throwAnswer raises them and code 0 otherwise.
 * parseEndpoint builds the base that request URLs start with. Each transfer has a handle to
 * itself, while the idle list and the shared look-up data are guarded by the mutexes of the Pool.
 */
#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <thread>

#include "core/logger.h"
#include "core/version.h"
#include "platform/backend/remote/remote_backend.h"
#include "platform/backend/remote/remote_internal.h"
#include "platform/http/http_client.h"

// The HTTP side of the remote client: a pool of libcurl handles (each keeps its
// connections open for the next request), the headers every request carries, reads
// tried again after a lost connection, and the mapping of answers to errors.

namespace korvanto::backend::remote {

namespace {

// The first type means that no complete answer arrived, the second that one arrived but could not
// be used.
constexpr const char* kNetworkType = "general_network_failure";
constexpr const char* kAnswerType = "general_server_error";

// libcurl objects must go back to their own cleanup function. Through unique_ptr and these
// deleters that also happens when an exception leaves the scope.
struct RtCurlUrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct RtSlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct RtMimeDeleter {
  void operator()(curl_mime* m) const { curl_mime_free(m); }
};

// A static local is initialised once even when threads race, so parseEndpoint and the Transport
// constructor can both call this in either order.
void rtGlobalInit() {
  static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)done;
}

// Changes ASCII letters only and ignores the locale, so the bytes of UTF-8 text stay as they are.
std::string rtLower(std::string text) {
  for (char& ch : text)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return text;
}

std::string rtTrim(const std::string& text) {
  const auto b = text.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const auto e = text.find_last_not_of(" \t\r\n");
  return text.substr(b, e - b + 1);
}

// A line break would start another header line, and a zero byte would cut the text short where it
// is passed on as a C string.
bool rtHeaderSafe(const std::string& text) {
  return text.find_first_of("\r\n") == std::string::npos && text.find('\0') == std::string::npos;
}

[[noreturn]] void rtBadEndpoint(const std::string& why) {
  throw BackendException(0, "general_argument_invalid", why);
}

// libcurl calls this once per piece of the body, and the piece has no terminating zero. Returning
// another number than was received would abort the transfer.
std::size_t rtCollectBody(char* data, std::size_t size, std::size_t count, void* userdata) {
  static_cast<std::string*>(userdata)->append(data, size * count);
  return size * count;
}

// Keeps the header lines of the last answer (a 100 Continue or a redirect come first).
std::size_t rtCollectHeader(char* data, std::size_t size, std::size_t count, void* userdata) {
  auto* headers = static_cast<std::vector<std::pair<std::string, std::string>>*>(userdata);
  const std::string line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    headers->clear();
  } else if (const auto colon = line.find(':'); colon != std::string::npos) {
    // Splits at the first colon only, so a value such as 10:30 stays whole. The trim also removes
    // the line ending, and repeated names stay separate entries. The blank line that ends the
    // headers has no colon and is dropped.
    headers->emplace_back(rtTrim(line.substr(0, colon)), rtTrim(line.substr(colon + 1)));
  }
  return size * count;
}

// Failures of the connection that may be gone at the next attempt. A timeout is not among them, so
// it ends the call at once instead of being waited out again.
bool rtRetryable(int curlCode) {
  switch (curlCode) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
      return true;
    default:
      return false;
  }
}

// The connected flag matters for a timeout only: it tells a server that answers too slowly from
// one that was never reached.
std::string rtDescribe(CURLcode code, bool connected, const std::string& host) {
  const std::string start = "Keine Verbindung zum Server " + host;
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return start + ": Der Name wurde nicht gefunden.";
    case CURLE_COULDNT_CONNECT:
      return start + ": Der Server ist nicht erreichbar.";
    case CURLE_OPERATION_TIMEDOUT:
      return connected ? start + ": Der Server hat nicht rechtzeitig geantwortet."
                       : start + ": Zeitüberschreitung beim Verbindungsaufbau.";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
      return start + ": Das Zertifikat des Servers ist nicht vertrauenswürdig.";
    case CURLE_SSL_CONNECT_ERROR:
      return start + ": Die verschlüsselte Verbindung ist fehlgeschlagen.";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return start + ": Die Verbindung wurde unterbrochen.";
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:  // no HTTP answer at all
    case CURLE_BAD_CONTENT_ENCODING:
      return start + ": Die Antwort des Servers ist unverständlich.";
    default:
      return start + " (" + curl_easy_strerror(code) + ").";
  }
}

}  // namespace

// ---- endpoint ----

std::string Endpoint::realtimeUrl() const {
  return (scheme == "https" ? "wss" : "ws") + base.substr(scheme.size()) + "/realtime";
}

Endpoint parseEndpoint(const std::string& url) {
  if (url.empty() || !rtHeaderSafe(url) || url.find(' ') != std::string::npos)
    rtBadEndpoint("Die Serveradresse (ENDPOINT) ist ungültig.");
  rtGlobalInit();
  std::unique_ptr<CURLU, RtCurlUrlDeleter> u(curl_url());
  // With no flags set, libcurl does not guess a scheme, so a bare host name is refused here.
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
    rtBadEndpoint("Die Serveradresse \"" + url + "\" (ENDPOINT) ist ungültig.");
  // Copies the text and frees libcurl's own. An absent component gives nullopt, which is how the
  // checks below notice a user, query or fragment.
  auto part = [&](CURLUPart which) -> std::optional<std::string> {
    char* text = nullptr;
    if (curl_url_get(u.get(), which, &text, 0) != CURLUE_OK || !text) return std::nullopt;
    std::string out = text;
    curl_free(text);
    return out;
  };
  Endpoint e;
  e.scheme = rtLower(part(CURLUPART_SCHEME).value_or(""));
  e.host = part(CURLUPART_HOST).value_or("");
  // Paths and queries are appended to base later, so a query or fragment in the address would
  // swallow them.
  if (e.host.empty() || part(CURLUPART_USER) || part(CURLUPART_QUERY) || part(CURLUPART_FRAGMENT) ||
      (e.scheme != "https" && e.scheme != "http"))
    rtBadEndpoint("Die Serveradresse \"" + url + "\" (ENDPOINT) ist ungültig.");
  const std::string host = rtLower(e.host);
  e.loopback =
      host == "localhost" || host == "[::1]" || host == "::1" || host.rfind("127.", 0) == 0;
  // The session and every document travel with the requests: never in clear beyond this
  // machine.
  if (e.scheme == "http" && !e.loopback)
    rtBadEndpoint("Der Server " + e.host +
                  " darf nur über eine verschlüsselte Verbindung (https) erreicht werden.");
  // Request paths begin with a slash, so base must not end with one: "/v1/" becomes "/v1" and "/"
  // becomes empty.
  std::string path = part(CURLUPART_PATH).value_or("/");
  while (!path.empty() && path.back() == '/') path.pop_back();
  e.base = e.scheme + "://" + e.host;
  // Without flags libcurl reports a port only if the address names one, so default ports are not
  // written out.
  if (auto port = part(CURLUPART_PORT)) e.base += ":" + *port;
  e.base += path;
  return e;
}

// ---- answers ----

std::vector<std::string> Answer::all(const std::string& name) const {
  // Header names match in any letter case, as HTTP asks. Repeated headers come back in the order
  // received; none gives an empty list.
  std::vector<std::string> out;
  const std::string wanted = rtLower(name);
  for (const auto& [n, v] : headers)
    if (rtLower(n) == wanted) out.push_back(v);
  return out;
}

// Does not return. The parse is told not to throw, so broken text yields a discarded value that
// fails is_object. A message from the server is passed on with its type, or with "general_unknown"
// if that is missing or empty.
void throwAnswer(const Answer& answer) {
  const int code = static_cast<int>(answer.status);
  const Json error = Json::parse(answer.body, nullptr, false);
  if (error.is_object() && error.contains("message") && error["message"].is_string()) {
    std::string type = "general_unknown";
    if (error.contains("type") && error["type"].is_string() &&
        !error["type"].get_ref<const std::string&>().empty())
      type = error["type"].get<std::string>();
    throw BackendException(code, type, error["message"].get<std::string>());
  }
  // No answer of the server itself: a proxy's page, or broken text.
  if (code >= 500)
    throw BackendException(code, kAnswerType,
                           "Der Server hat einen Fehler gemeldet (HTTP " + std::to_string(code) +
                               "). Bitte später erneut versuchen.");
  throw BackendException(
      code, kAnswerType,
      "Der Server hat unerwartet geantwortet (HTTP " + std::to_string(code) + ").");
}

// ---- the pool ----

struct Transport::Pool {
  // Guards the idle list only; the shared libcurl data has the locks below, one for each kind.
  std::mutex mutex;
  std::vector<CURL*> idle;
  CURLSH* share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

  // The access kind is ignored, so readers exclude each other too.
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Pool*>(user)->locks.at(static_cast<std::size_t>(data)).lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Pool*>(user)->locks.at(static_cast<std::size_t>(data)).unlock();
  }

  Pool() {
    // Name look-ups and TLS sessions are shared; connections stay with their handle,
    // as libcurl does not share them between threads.
    share = curl_share_init();
    if (share) {
      curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Pool::lock);
      curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Pool::unlock);
      // The callbacks get this pointer back, so the Pool must stay at its address while the share
      // exists.
      curl_share_setopt(share, CURLSHOPT_USERDATA, this);
      curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
      curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
  }
  ~Pool() {
    // Handles go first, because libcurl refuses to free a share that a handle still uses. No
    // transfer may be running at this point.
    for (CURL* c : idle) curl_easy_cleanup(c);
    if (share) curl_share_cleanup(share);
  }
  CURL* take() {
    {
      std::lock_guard guard(mutex);
      if (!idle.empty()) {
        CURL* c = idle.back();
        idle.pop_back();
        // Also wipes the options of the last call, some of which point to buffers that no longer
        // exist.
        curl_easy_reset(c);  // keeps its open connections
        return c;
      }
    }
    // May be null, which once checks.
    return curl_easy_init();
  }
  void give(CURL* c, bool healthy) {
    // A handle whose transfer failed is closed with its connections. At most eight are kept idle;
    // that does not limit how many run at once.
    if (healthy) {
      std::lock_guard guard(mutex);
      if (idle.size() < 8) {
        idle.push_back(c);
        return;
      }
    }
    curl_easy_cleanup(c);
  }
};

Transport::Transport(Settings settings, std::shared_ptr<SessionBox> session)
    : settings_(std::move(settings)), session_(std::move(session)) {
  // Must come before the Pool, whose constructor already calls libcurl.
  rtGlobalInit();
  pool_ = std::make_unique<Pool>();
}

// Defined here because unique_ptr needs the complete Pool type to destroy it.
Transport::~Transport() = default;

// Makes one attempt. An HTTP error status is a normal return; only a failed transfer or a refused
// request throws. If it throws before the transfer, curlCode keeps the caller's CURLE_OK, which
// send does not retry.
Answer Transport::once(const Call& call, int& curlCode) {
  for (const auto& [name, value] : call.headers)
    if (name.empty() || !rtHeaderSafe(name) || name.find(':') != std::string::npos ||
        !rtHeaderSafe(value))
      throw BackendException(0, "general_argument_invalid", "Ungültiger Kopfeintrag der Anfrage.");

  // The path is appended as it stands, so the caller must have encoded its parts; names and values
  // of the query are encoded here.
  std::string url = settings_.endpoint.base + call.path;
  for (std::size_t i = 0; i < call.query.size(); ++i)
    url += (i == 0 ? "?" : "&") + http::percentEncode(call.query[i].first) + "=" +
           http::percentEncode(call.query[i].second);

  CURL* c = pool_->take();
  if (!c) throw BackendException(0, kNetworkType, "Interner Fehler beim Aufbau der Verbindung.");
  bool healthy = false;
  // Returns the handle on every way out, and as unhealthy unless the transfer completed. Declared
  // before the header list, the form and the answer, it is destroyed after them, so another thread
  // cannot get the handle while they are being freed.
  struct Give {
    Pool& pool;
    CURL* c;
    bool& healthy;
    ~Give() { pool.give(c, healthy); }
  } give{*pool_, c, healthy};

  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect comes back as an answer and is not followed, so the key or session header is not
  // sent on to another host.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings_.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, settings_.caFile.c_str());
  // Keeps libcurl from using signals for timeouts, which does not work in a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(c, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  if (pool_->share) curl_easy_setopt(c, CURLOPT_SHARE, pool_->share);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(settings_.connectTimeout.count()));
  // Covers the whole attempt, connecting included. Each repetition gets the full time again.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(call.timeout.count()));
  // The local machine is never reached through a proxy of the environment.
  if (settings_.endpoint.loopback) curl_easy_setopt(c, CURLOPT_PROXY, "");
  // libcurl sends a request again by itself when a reused connection closes before any
  // answer, which may be after the server carried it out. A write goes out on a
  // connection of its own, which libcurl never retries; it stays open for later calls.
  if (!call.idempotent) curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);

  curl_slist* raw = nullptr;
  // Appending copies the text, so temporaries may be passed, and returns the head of the list,
  // hence the assignment.
  auto add = [&raw](const std::string& line) { raw = curl_slist_append(raw, line.c_str()); };
  add("X-Appwrite-Project: " + settings_.projectId);
  add(std::string("X-Appwrite-Response-Format: ") + RemoteBackendClient::kResponseFormat);
  add(std::string("User-Agent: Korvanto/") + kAppVersion);
  // An API key takes precedence: when one is set, the session is not sent.
  if (!settings_.apiKey.empty()) {
    add("X-Appwrite-Key: " + settings_.apiKey);
  } else if (const std::string s = session_ ? session_->get() : ""; !s.empty()) {
    add("X-Appwrite-Session: " + s);
  }
  for (const auto& [name, value] : call.headers) add(name + ": " + value);
  // A name without a value removes the header that libcurl would add for larger bodies, and with
  // it the wait for a 100 Continue.
  add("Expect:");

  std::unique_ptr<curl_mime, RtMimeDeleter> mime;
  // Parts take precedence over json, and libcurl then writes the content type with its boundary
  // itself.
  if (!call.parts.empty()) {
    mime.reset(curl_mime_init(c));
    for (const auto& p : call.parts) {
      curl_mimepart* part = curl_mime_addpart(mime.get());
      curl_mime_name(part, p.name.c_str());
      // The length is passed along, so the data may contain zero bytes.
      curl_mime_data(part, p.data.data(), p.data.size());
      if (!p.fileName.empty()) {
        curl_mime_filename(part, p.fileName.c_str());
        curl_mime_type(part, "application/octet-stream");
      }
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    if (call.method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, call.method.c_str());
  } else {
    // POST, PUT and PATCH send a body even when json is empty, with length zero; a DELETE has one
    // only if json is set.
    const bool withBody = !call.json.empty() || call.method == "POST" || call.method == "PUT" ||
                          call.method == "PATCH";
    if (call.method == "GET") {
      curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else if (call.method == "POST") {
      curl_easy_setopt(c, CURLOPT_POST, 1L);
    } else {
      curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, call.method.c_str());
    }
    if (withBody) {
      add("Content-Type: application/json");
      // libcurl keeps only the pointer, so call.json must stay unchanged until the transfer ends.
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, call.json.data());
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call.json.size()));
    }
  }
  // Ownership is taken only now because the branch above may still append to raw. The list must
  // outlive the transfer, as libcurl does not copy it.
  std::unique_ptr<curl_slist, RtSlistDeleter> headers(raw);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

  Answer answer;
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &rtCollectBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer.body);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &rtCollectHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &answer.headers);

  const CURLcode rc = curl_easy_perform(c);
  curlCode = rc;
  if (rc != CURLE_OK) {
    // Past the connection (a reused one has no connect time): the request went out.
    curl_off_t sentAt = 0;
    curl_easy_getinfo(c, CURLINFO_PRETRANSFER_TIME_T, &sentAt);
    // Only the method and path: queries may hold search words, headers the session.
    logger().e("Serveranfrage " + call.method + " " + call.path +
               " fehlgeschlagen: " + curl_easy_strerror(rc));
    throw BackendException(0, kNetworkType, rtDescribe(rc, sentAt > 0, settings_.endpoint.host));
  }
  // Any completed exchange counts, even a 404 or 500, since the connection can be used again.
  healthy = true;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
  return answer;
}

// With readRetries at 2, an idempotent call gets up to three attempts, with pauses of one and then
// two times retryPause between them; other calls get exactly one. If the last attempt still brings
// a 503, it is returned as an answer for the caller to judge.
Answer Transport::send(const Call& call) {
  for (int attempt = 0;; ++attempt) {
    int curlCode = CURLE_OK;
    const bool mayRetry = call.idempotent && attempt < settings_.readRetries;
    try {
      Answer answer = once(call, curlCode);
      // A gateway in front of the server that lost it for a moment.
      if (mayRetry && (answer.status == 502 || answer.status == 503 || answer.status == 504)) {
        std::this_thread::sleep_for(settings_.retryPause * (attempt + 1));
        continue;
      }
      return answer;
    } catch (const BackendException&) {
      if (!mayRetry || !rtRetryable(curlCode)) throw;
    }
    std::this_thread::sleep_for(settings_.retryPause * (attempt + 1));
  }
}

// Redirects count as errors here too.
Answer Transport::expect(const Call& call) {
  Answer answer = send(call);
  if (answer.status < 200 || answer.status >= 300) throwAnswer(answer);
  return answer;
}

// An empty body, as with a 204, fails here like an array or broken text, so calls that expect no
// content must stop at expect.
Json Transport::json(const Call& call) {
  Answer answer = expect(call);
  Json out = Json::parse(answer.body, nullptr, false);
  if (out.is_discarded() || !out.is_object()) {
    logger().e("Unverständliche Antwort des Servers auf " + call.method + " " + call.path);
    throw BackendException(0, kAnswerType, "Der Server hat eine unverständliche Antwort gesendet.");
  }
  return out;
}

}  // namespace korvanto::backend::remote
