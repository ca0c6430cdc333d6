#pragma once
// Our own minimal declaration of what the server's C++ function runtime hands an entry
// point and takes back: the request (raw body, headers with lower-case names) and the
// response (body, status code, headers), with the runtime's log. The runtime builds
// src/index.cc, whose runtime::Handler::main(RuntimeContext&) answers every execution.
#include <functional>
#include <map>
#include <string>

namespace runtime {

struct RuntimeRequest {
  std::string bodyRaw;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string method = "POST";
  std::string path = "/";
};

struct RuntimeOutput {
  std::string body;
  int statusCode = 200;
  std::map<std::string, std::string> headers;
};

struct RuntimeResponse {
  RuntimeOutput send(const std::string& body, int statusCode = 200,
                     std::map<std::string, std::string> headers = {}) const {
    return RuntimeOutput{body, statusCode, std::move(headers)};
  }
  // The body as it is, marked as JSON.
  RuntimeOutput json(const std::string& body, int statusCode = 200) const {
    return send(body, statusCode, {{"content-type", "application/json"}});
  }
};

struct RuntimeContext {
  RuntimeRequest req;
  RuntimeResponse res;
  std::function<void(const std::string&)> logSink;
  std::function<void(const std::string&)> errorSink;
  void log(const std::string& message) const {
    if (logSink) logSink(message);
  }
  void error(const std::string& message) const {
    if (errorSink) errorSink(message);
  }
};

}  // namespace runtime
