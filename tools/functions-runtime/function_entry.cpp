#include "function_entry.h"

#include <cstdlib>
#include <exception>

#include "functions/serial_steps_remote.h"
#include "functions/server_functions.h"
#include "functions/user_management_remote.h"
#include "packages/repository_frame/repository_frame.h"
#include "platform/backend/remote/remote_admin.h"
#include "platform/backend/remote/remote_backend.h"

namespace korvanto::function_entry {
namespace {

std::string entryEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

runtime::RuntimeOutput entryError(runtime::RuntimeContext& context, int status,
                                  const std::string& text) {
  return context.res.json(Json{{"error", text}}.dump(), status);
}

}  // namespace

runtime::RuntimeOutput answer(runtime::RuntimeContext& context, const std::string& functionId) {
  registerServerFunctions();
  const auto entry = backend::FunctionRegistry::instance().find(functionId);
  if (!entry) return entryError(context, 404, "Unbekannte Funktion " + functionId + ".");

  std::string endpoint = entryEnv(kEndpointVariable);
  if (endpoint.empty()) endpoint = entryEnv("APPWRITE_FUNCTION_API_ENDPOINT");
  const std::string project = entryEnv("APPWRITE_FUNCTION_PROJECT_ID");
  const std::string key = entryEnv(kKeyVariable);
  if (endpoint.empty() || project.empty() || key.empty()) {
    context.error("Funktion nicht eingerichtet: Serveradresse, Projekt oder Schlüssel fehlt.");
    return entryError(context, 500, "Die Funktion ist auf dem Server nicht eingerichtet.");
  }
  const auto header = context.req.headers.find("x-appwrite-user-id");
  const std::string userId = header == context.req.headers.end() ? "" : header->second;
  if (userId.empty() && !entry->guests)
    return entryError(context, 401, "Keine Berechtigung: bitte anmelden.");

  try {
    backend::RemoteBackendClient::Options options;
    options.endpoint = endpoint;
    options.projectId = project;
    options.apiKey = key;
    auto server = backend::RemoteBackendClient::open(options);
    auto admin = backend::RemoteAdmin::open({endpoint, project, key});
    backend::FunctionCall call{admin->callerOf(userId), context.req.bodyRaw, server};
    std::string body;
    if (functionId == ids::serialStepsFunction) {
      RemoteSerialServer serial(server, *admin);
      body = answerSerialStep(call, serial);
    } else if (functionId == ids::userManagementFunction) {
      RemoteAccountServer accounts(server, *admin);
      body = answerUserManagement(call, accounts);
    } else {
      body = entry->handler(call);
    }
    return context.res.json(body, 200);
  } catch (const backend::BackendException& e) {
    // Only the message: the key is in no error text.
    context.error("Funktion " + functionId + ": " + e.message());
    return entryError(context, 500, e.message());
  } catch (const std::exception& e) {
    context.error("Funktion " + functionId + ": " + e.what());
    return entryError(context, 500, e.what());
  }
}

}  // namespace korvanto::function_entry
