#include <mutex>
#include <unordered_map>

#include "core/config.h"
#include "platform/backend/backend.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/remote/remote_backend.h"

namespace korvanto::backend {

BackendException::BackendException(int code, std::string type, std::string message)
    : std::runtime_error("AppwriteException: " + type + ", " + message + " (" +
                         std::to_string(code) + ")"),
      code_(code),
      type_(std::move(type)),
      message_(std::move(message)) {}

BackendException::BackendException(int code, std::string type, std::string message,
                                   const std::string& detail)
    : std::runtime_error("AppwriteException: " + type + ", " + message + " (" +
                         std::to_string(code) + ") [" + detail + "]"),
      code_(code),
      type_(std::move(type)),
      message_(std::move(message)) {}

std::shared_ptr<BackendClient> client() {
  static std::mutex mutex;
  static std::shared_ptr<BackendClient> instance;
  std::lock_guard lock(mutex);
  if (!instance) {
    if (!config::backendEndpoint().empty())
      instance = RemoteBackendClient::fromSettings();
    else
      instance = EmbeddedBackend::open(config::dataDir());
  }
  return instance;
}

std::shared_ptr<BackendClient> guestClient() {
  if (!config::backendEndpoint().empty()) return RemoteBackendClient::guestFromSettings();
  return EmbeddedBackend::open(config::dataDir(), EmbeddedBackend::Options{.persistSession = false});
}

namespace {
struct Registry {
  std::mutex mutex;
  std::unordered_map<std::string, FunctionRegistry::Entry> entries;
};
Registry& registry() {
  static Registry r;
  return r;
}

Json wrap(const Json& value) {
  return value.is_array() ? value : Json::array({value});
}

[[noreturn]] void invalidQuery(const std::string& why) {
  throw BackendException(400, "general_query_invalid", "Invalid query: " + why);
}

std::string make(const char* method, const std::optional<std::string>& attribute,
                 const std::optional<Json>& values) {
  Json q = Json::object();
  q["method"] = method;
  if (attribute) q["attribute"] = *attribute;
  if (values) q["values"] = *values;
  try {
    return q.dump();
  } catch (const Json::type_error&) {
    invalidQuery("text is not valid UTF-8");
  }
}
}  // namespace

FunctionRegistry& FunctionRegistry::instance() {
  static FunctionRegistry r;
  return r;
}
void FunctionRegistry::add(const std::string& functionId, FunctionHandler handler, bool guests) {
  std::lock_guard lock(registry().mutex);
  registry().entries[functionId] = Entry{std::move(handler), guests};
}
void FunctionRegistry::remove(const std::string& functionId) {
  std::lock_guard lock(registry().mutex);
  registry().entries.erase(functionId);
}
std::optional<FunctionRegistry::Entry> FunctionRegistry::find(const std::string& functionId) const {
  std::lock_guard lock(registry().mutex);
  auto it = registry().entries.find(functionId);
  if (it == registry().entries.end()) return std::nullopt;
  return it->second;
}

namespace Query {
std::string limit(long long n) {
  return make("limit", std::nullopt, Json::array({n}));
}
std::string offset(long long n) {
  return make("offset", std::nullopt, Json::array({n}));
}
std::string cursorAfter(const std::string& id) {
  return make("cursorAfter", std::nullopt, Json::array({id}));
}
std::string cursorBefore(const std::string& id) {
  return make("cursorBefore", std::nullopt, Json::array({id}));
}
std::string orderAsc(const std::string& a) {
  return make("orderAsc", a, std::nullopt);
}
std::string orderDesc(const std::string& a) {
  return make("orderDesc", a, std::nullopt);
}
std::string equal(const std::string& a, const Json& v) {
  return make("equal", a, wrap(v));
}
std::string notEqual(const std::string& a, const Json& v) {
  return make("notEqual", a, wrap(v));
}
std::string contains(const std::string& a, const Json& v) {
  return make("contains", a, wrap(v));
}
std::string isNull(const std::string& a) {
  return make("isNull", a, std::nullopt);
}
std::string isNotNull(const std::string& a) {
  return make("isNotNull", a, std::nullopt);
}
std::string between(const std::string& a, const Json& s, const Json& e) {
  return make("between", a, Json::array({s, e}));
}
std::string select(const std::vector<std::string>& attributes) {
  return make("select", std::nullopt, Json(attributes));
}
namespace {
std::string group(const char* method, const std::vector<std::string>& queries) {
  // the depth is checked while parsing, so that a deep group never reaches dump()
  constexpr int kMaxLevels = 2 * 64 + 2;
  const Json::parser_callback_t depthLimit = [](int depth, Json::parse_event_t, Json&) {
    if (depth > kMaxLevels) invalidQuery("nested deeper than 64 levels");
    return true;
  };
  Json values = Json::array();
  for (const auto& q : queries) {
    try {
      values.push_back(Json::parse(q, depthLimit));
    } catch (const Json::exception&) {
      invalidQuery("Syntax error");
    }
  }
  return make(method, std::nullopt, values);
}
}  // namespace
std::string and_(const std::vector<std::string>& queries) {
  return group("and", queries);
}
std::string or_(const std::vector<std::string>& queries) {
  return group("or", queries);
}
}  // namespace Query

}  // namespace korvanto::backend
