#include "platform/backend/remote/remote_admin.h"

#include <algorithm>

#include "platform/backend/remote/remote_internal.h"
#include "platform/http/http_client.h"

namespace korvanto::backend {

using remote::Call;
using remote::Part;

namespace {

// Keys and project ids go into a header: printable ASCII without spaces only.
bool adminHeaderToken(const std::string& value) {
  if (value.empty() || value.size() > 4096) return false;
  return std::all_of(value.begin(), value.end(),
                     [](char ch) { return ch > 0x20 && ch < 0x7f && ch != ':'; });
}

[[noreturn]] void adminUnreadable() {
  throw BackendException(0, "general_server_error",
                         "Der Server hat eine unverständliche Antwort gesendet.");
}

}  // namespace

RemoteAdmin::RemoteAdmin(Options options) : options_(std::move(options)) {
  remote::Endpoint endpoint = remote::parseEndpoint(options_.endpoint);
  if (!adminHeaderToken(options_.projectId))
    throw BackendException(0, "general_argument_invalid", "Die Projekt-ID ist ungültig.");
  if (!adminHeaderToken(options_.apiKey))
    throw BackendException(0, "general_argument_invalid",
                           "Der API-Schlüssel fehlt oder ist ungültig.");
  remote::Transport::Settings settings{endpoint, options_.projectId, options_.caFile,
                                       options_.connectTimeout};
  settings.apiKey = options_.apiKey;
  transport_ = std::make_unique<remote::Transport>(std::move(settings), nullptr);
}

RemoteAdmin::~RemoteAdmin() = default;

std::unique_ptr<RemoteAdmin> RemoteAdmin::open(Options options) {
  return std::unique_ptr<RemoteAdmin>(new RemoteAdmin(std::move(options)));
}

std::string RemoteAdmin::segment(const std::string& id) {
  if (id.empty() || id == "." || id == "..")
    throw BackendException(400, "general_argument_invalid", "Ungültige Kennung: \"" + id + "\"");
  return "/" + http::percentEncode(id);
}

Json RemoteAdmin::send(const std::string& method, const std::string& path, const Json& body) {
  Call call;
  call.method = method;
  call.path = path;
  call.json = body.is_null() ? std::string() : body.dump();
  call.timeout = options_.requestTimeout;
  call.idempotent = method == "GET";
  if (method == "DELETE") {
    transport_->expect(call);
    return Json::object();
  }
  return transport_->json(call);
}

Json RemoteAdmin::get(const std::string& path, const Fields& query) {
  Call call;
  call.path = path;
  call.query = query;
  call.timeout = options_.requestTimeout;
  call.idempotent = true;
  return transport_->json(call);
}

std::string RemoteAdmin::serverVersion() {
  const Json answer = get("/health/version");
  return answer.is_object() ? answer.value("version", std::string()) : std::string();
}

std::optional<Json> RemoteAdmin::find(const std::string& path) {
  try {
    return get(path);
  } catch (const BackendException& e) {
    if (e.code() == 404) return std::nullopt;
    throw;
  }
}

Json RemoteAdmin::post(const std::string& path, const Json& body) {
  return send("POST", path, body);
}
Json RemoteAdmin::put(const std::string& path, const Json& body) {
  return send("PUT", path, body);
}
Json RemoteAdmin::patch(const std::string& path, const Json& body) {
  return send("PATCH", path, body);
}
void RemoteAdmin::remove(const std::string& path) {
  send("DELETE", path, nullptr);
}

Json RemoteAdmin::upload(const std::string& path, const Fields& fields,
                         const std::string& fileField, const std::string& fileName,
                         const std::string& bytes) {
  Json answer;
  std::string id;
  const std::size_t total = bytes.size();
  std::size_t start = 0;
  do {
    const std::size_t end = std::min(start + kChunkSize, total);
    Call call;
    call.method = "POST";
    call.path = path;
    call.timeout = options_.transferTimeout;
    if (total > kChunkSize) {
      call.headers.emplace_back("Content-Range", "bytes " + std::to_string(start) + "-" +
                                                     std::to_string(end - 1) + "/" +
                                                     std::to_string(total));
      if (!id.empty()) call.headers.emplace_back("X-Appwrite-ID", id);
    }
    for (const auto& [name, value] : fields) call.parts.push_back(Part{name, value, ""});
    call.parts.push_back(Part{fileField, bytes.substr(start, end - start), fileName});
    answer = transport_->json(call);
    if (id.empty() && total > kChunkSize) {
      if (!answer.contains("$id") || !answer["$id"].is_string() ||
          !adminHeaderToken(answer["$id"].get<std::string>()))
        adminUnreadable();
      id = answer["$id"].get<std::string>();
    }
    start = end;
  } while (start < total);
  return answer;
}

Caller RemoteAdmin::callerOf(const std::string& userId) {
  Caller caller;
  if (userId.empty()) return caller;
  const Json user = get("/users" + segment(userId));
  caller.userId = userId;
  if (user.contains("email") && user["email"].is_string())
    caller.email = user["email"].get<std::string>();
  const Json memberships = get("/users" + segment(userId) + "/memberships");
  if (!memberships.contains("memberships") || !memberships["memberships"].is_array())
    adminUnreadable();
  for (const auto& m : memberships["memberships"]) {
    if (!m.is_object() || !m.value("confirm", true)) continue;
    if (m.contains("teamId") && m["teamId"].is_string())
      caller.teamIds.push_back(m["teamId"].get<std::string>());
  }
  return caller;
}

}  // namespace korvanto::backend
