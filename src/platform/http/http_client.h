#pragma once
// A small HTTPS client over libcurl for the accounting service's REST API: one
// request, one answer (status, reason phrase, body as bytes). Certificates are
// always verified, redirects are not followed, and header values (they carry
// bearer tokens) never reach a log.
#include <chrono>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace korvanto::http {

// Headers in the order they are sent.
using Headers = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method = "GET";  // GET, POST, PUT or DELETE
  std::string url;             // scheme, host, optional port, path and query
  Headers headers;
  std::string body;  // sent when not empty, or always for POST and PUT
  std::chrono::seconds connectTimeout{15};
  std::chrono::seconds totalTimeout{60};
  std::size_t maxBodyBytes = 0;  // a longer answer is refused (HttpError); 0: no limit
};

struct Response {
  long status = 0;
  std::string reason;  // reason phrase of the status line, may be empty
  std::string body;    // raw bytes
};

// A failure before an answer arrived (no connection, time-out, refused address).
// The text is German and names neither the query nor any header.
class HttpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Sends the request and returns the answer whatever its status. Plain http is only
// allowed to the local machine (a test double); anything else must be https.
Response send(const Request& request);

// The scheme and port the accounting service is reached with: "https" and the
// scheme's default port unless the settings LEXOFFICE_SCHEME and LEXOFFICE_PORT say
// otherwise. Returns e.g. "https://api.example.com" or "http://127.0.0.1:8080".
std::string serviceOrigin(const std::string& host);

// Percent-encodes everything but the unreserved characters (RFC 3986), for path
// segments and query values.
std::string percentEncode(const std::string& text);

// Pauses the program takes on purpose (between pages, before a subscription). Tests
// replace the pause (an empty function restores the
// real sleep) so that nothing really waits.
using Sleeper = std::function<void(std::chrono::milliseconds)>;
void pause(std::chrono::milliseconds duration);
void setSleeper(Sleeper sleeper);

}  // namespace korvanto::http
