/*
 * Runs a small HTTP server on loopback in one background thread. The constructor binds and listens
 * before the thread starts, so a client can connect as soon as the object exists. run() polls for
 * connections and hands them one after another to serve(), which reads a request, records it, asks
 * the handler for an answer and sends it. The test's thread and the server's thread share the
 * handler and the recorded requests under mutex_, and the stop and silent flags as atomics.
 */
#include "platform/http/fake_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace korvanto::test {

namespace {

std::string fakeLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The end is also stripped of "\r". For " abc " b is 1 and e is 3, which gives a length of 3; a
// value of blanks only has no b and becomes "".
std::string fakeTrim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  const auto e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Reads until the deadline or the peer closes; false when nothing complete arrived.
bool fakeReadRequest(int fd, RecordedRequest& out) {
  std::string data;
  char buf[8192];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::size_t headerEnd = std::string::npos;
  std::size_t need = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // The short poll lets the loop look at the deadline again while the peer sends nothing.
    if (::poll(&p, 1, 100) <= 0) continue;
    const auto n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    data.append(buf, static_cast<std::size_t>(n));
    if (headerEnd == std::string::npos) {
      // The whole buffer is searched, not just the new bytes, because the blank line can be split
      // between two reads.
      headerEnd = data.find("\r\n\r\n");
      if (headerEnd == std::string::npos) continue;
      std::size_t pos = data.find("\r\n");
      const std::string requestLine = data.substr(0, pos);
      const auto s1 = requestLine.find(' ');
      const auto s2 = requestLine.find(' ', s1 + 1);
      out.method = requestLine.substr(0, s1);
      out.target = requestLine.substr(s1 + 1, s2 - s1 - 1);
      const auto q = out.target.find('?');
      out.path = out.target.substr(0, q);
      out.query = q == std::string::npos ? "" : out.target.substr(q + 1);
      pos += 2;
      // headerEnd is where the last header's own line break begins, so that line is still found
      // and pos then moves past headerEnd, which ends the loop.
      while (pos < headerEnd) {
        auto next = data.find("\r\n", pos);
        const std::string line = data.substr(pos, next - pos);
        const auto colon = line.find(':');
        if (colon != std::string::npos)
          out.headers.emplace_back(line.substr(0, colon), fakeTrim(line.substr(colon + 1)));
        pos = next + 2;
      }
      // Without a Content-Length the body counts as empty and the request is complete at the blank
      // line.
      need = static_cast<std::size_t>(std::stoul(
          out.header("Content-Length").empty() ? std::string("0") : out.header("Content-Length")));
    }
    // The 4 is the length of the blank-line separator: with headerEnd at 60 and a body of 5 bytes,
    // the request is complete at 69 bytes.
    if (data.size() >= headerEnd + 4 + need) {
      out.body = data.substr(headerEnd + 4, need);
      return true;
    }
  }
  return false;
}

}  // namespace

std::string RecordedRequest::header(const std::string& name) const {
  for (const auto& [n, v] : headers)
    if (fakeLower(n) == fakeLower(name)) return v;
  return {};
}

std::vector<std::string> RecordedRequest::headerNames() const {
  std::vector<std::string> names;
  for (const auto& h : headers) names.push_back(h.first);
  return names;
}

FakeHttpServer::FakeHttpServer() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listenFd_ < 0) throw std::runtime_error("socket");
  int yes = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname reads back below, so test programs
  // running side by side do not collide.
  addr.sin_port = 0;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 16) != 0)
    throw std::runtime_error("bind");
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { run(); });
}

FakeHttpServer::~FakeHttpServer() {
  // The order matters: the thread still polls listenFd_ until it has seen stop_ and been joined,
  // so the socket is closed last.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  ::close(listenFd_);
}

void FakeHttpServer::setHandler(Handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

std::vector<RecordedRequest> FakeHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeHttpServer::clearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void FakeHttpServer::run() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept(listenFd_, nullptr, nullptr);
    if (fd < 0) continue;
    serve(fd);
    ::close(fd);
  }
}

void FakeHttpServer::serve(int fd) {
  // Checked before anything is read, so a silent connection leaves no entry in requests_.
  if (silent_) {
    // Hold the connection without a word until the client gives up.
    char buf[1024];
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0 && ::recv(fd, buf, sizeof buf, 0) <= 0) return;
    }
    return;
  }
  RecordedRequest request;
  if (!fakeReadRequest(fd, request)) return;
  Handler handler;
  {
    // The request is recorded before the answer goes out, so a client that has its answer finds
    // the request in requests(). The handler is copied and called after the lock is released, so
    // it may itself call requests() or setHandler() without a deadlock.
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    handler = handler_;
  }
  FakeResponse response;
  if (handler)
    response = handler(request);
  else
    response = {404, "Not Found", "{}"};
  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
  out += "Content-Type: " + response.contentType + "\r\n";
  for (const auto& [n, v] : response.headers) out += n + ": " + v + "\r\n";
  out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  out += response.body;
  std::size_t sent = 0;
  // send() may take only part of the data, so the rest is sent from where it stopped. MSG_NOSIGNAL
  // turns a closed peer into an error return instead of a SIGPIPE that would end the test program.
  while (sent < out.size()) {
    const auto n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace korvanto::test
