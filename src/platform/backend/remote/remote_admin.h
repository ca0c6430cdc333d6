#pragma once
// The administration side of a shop server: calls under the project's API key
// (X-Appwrite-Key) for provisioning databases, collections, attributes, indexes, buckets,
// teams, users and functions. Same transport, endpoint rules and errors as the remote
// client: plain http only to this machine, the key never in a log.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend/backend.h"

namespace korvanto::backend {

namespace remote {
class Transport;
}

class RemoteAdmin {
 public:
  struct Options {
    std::string endpoint;
    std::string projectId;
    std::string apiKey;
    std::string caFile;
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(10)};
    std::chrono::milliseconds requestTimeout{std::chrono::seconds(60)};
    std::chrono::milliseconds transferTimeout{std::chrono::seconds(300)};
  };
  using Fields = std::vector<std::pair<std::string, std::string>>;

  // Throws BackendException (code 0) for a malformed endpoint, plain http to another
  // machine, or a missing or malformed key or project.
  static std::unique_ptr<RemoteAdmin> open(Options options);
  ~RemoteAdmin();
  RemoteAdmin(const RemoteAdmin&) = delete;
  RemoteAdmin& operator=(const RemoteAdmin&) = delete;

  // Paths below the endpoint ("/databases/<id>"); ids in them are encoded by the caller
  // with segment(). Answers are the server's JSON; failures its BackendException.
  Json get(const std::string& path, const Fields& query = {});
  // The object, or nothing when the server answers 404.
  std::optional<Json> find(const std::string& path);
  Json post(const std::string& path, const Json& body);
  Json put(const std::string& path, const Json& body);
  Json patch(const std::string& path, const Json& body);
  void remove(const std::string& path);
  // A multipart upload (a deployment's archive): fields, then the file; parts of
  // kChunkSize for a larger file, as the server takes them.
  Json upload(const std::string& path, const Fields& fields, const std::string& fileField,
              const std::string& fileName, const std::string& bytes);

  // The caller a server function acts for: the account's e-mail address and the teams it
  // is a confirmed member of. An empty id is a guest.
  Caller callerOf(const std::string& userId);

  // The server's version (GET /health/version); checkServerVersion() decides.
  std::string serverVersion();

  // One path segment, percent-encoded; an empty id, "." or ".." is refused.
  static std::string segment(const std::string& id);

  static constexpr std::size_t kChunkSize = 5 * 1024 * 1024;

 private:
  explicit RemoteAdmin(Options options);
  Options options_;
  std::unique_ptr<remote::Transport> transport_;
  Json send(const std::string& method, const std::string& path, const Json& body);
};

}  // namespace korvanto::backend
