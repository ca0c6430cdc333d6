#pragma once
// A plain-HTTP server on 127.0.0.1 for tests: records every request (method, target,
// headers in the order they came, body) and answers with a handler. One connection
// at a time, each closed after its answer.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace korvanto::test {

struct RecordedRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::string path;
  std::string query;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first header of that name (case-insensitive), or "".
  std::string header(const std::string& name) const;
  // The names of the headers, in order.
  std::vector<std::string> headerNames() const;
};

struct FakeResponse {
  int status = 200;
  std::string reason = "OK";
  std::string body;
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
};

class FakeHttpServer {
 public:
  using Handler = std::function<FakeResponse(const RecordedRequest&)>;

  FakeHttpServer();
  ~FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  int port() const { return port_; }
  void setHandler(Handler handler);
  // Accept connections but never answer (time-outs).
  void setSilent(bool silent) { silent_ = silent; }
  std::vector<RecordedRequest> requests() const;
  void clearRequests();

 private:
  void run();
  void serve(int fd);

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> silent_{false};
  mutable std::mutex mutex_;
  Handler handler_;
  std::vector<RecordedRequest> requests_;
  std::thread thread_;
};

}  // namespace korvanto::test
