#include "remote_commands.h"

#include <fstream>
#include <iostream>

#include "function_entry.h"
#include "function_package.h"
#include "functions/remote_provisioning.h"
#include "functions/schema.h"
#include "core/store_context.h"
#include "functions/serial_steps_remote.h"
#include "functions/server_functions.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "platform/backend/remote/remote_admin.h"
#include "platform/backend/remote/remote_backend.h"
#include "platform/backend/remote/server_version.h"

#ifndef KORVANTO_SOURCE_DIR
#define KORVANTO_SOURCE_DIR ""
#endif

namespace korvanto::admin {
namespace {

constexpr int kRemoteUsage = 2;
constexpr int kRemoteNoShop = 3;

std::string remoteOption(const RemoteOptions& o, const std::string& name) {
  auto it = o.values.find(name);
  return it == o.values.end() ? std::string() : it->second;
}

std::string remoteRequired(const RemoteOptions& o, const std::string& name) {
  std::string value = remoteOption(o, name);
  if (value.empty()) throw AdminFailure{"Bitte --" + name + " angeben.", kRemoteUsage};
  return value;
}

std::unique_ptr<backend::RemoteAdmin> remoteOpen(const RemoteOptions& o) {
  backend::RemoteAdmin::Options options;
  options.endpoint = remoteRequired(o, "endpoint");
  options.projectId = remoteRequired(o, "project");
  options.apiKey = readSecretFile(remoteRequired(o, "api-key-file"), "API-Schlüssel");
  options.caFile = remoteOption(o, "ca-file");
  auto server = backend::RemoteAdmin::open(std::move(options));
  // Before anything is written: an older server lacks routes every shop needs.
  try {
    backend::checkServerVersion(server->serverVersion());
  } catch (const backend::BackendException& e) {
    if (e.type() != "server_version_unsupported") throw;
    throw AdminFailure{e.message()};
  }
  return server;
}

[[noreturn]] void remoteSetupFailure(const provisioning::SetupError& e) {
  using provisioning::SetupProblem;
  switch (e.problem()) {
    case SetupProblem::missingShopName:
      throw AdminFailure{"Bitte den Shopnamen mit --shop-name angeben.", kRemoteUsage};
    case SetupProblem::invalidEmail:
      throw AdminFailure{"Bitte eine gültige E-Mail-Adresse mit --owner-email angeben.",
                         kRemoteUsage};
    default:
      throw AdminFailure{e.what()};
  }
}

int remoteInit(const RemoteOptions& o) {
  auto server = remoteOpen(o);
  provisioning::ShopSetup setup;
  setup.shopName = remoteOption(o, "shop-name");
  setup.ownerEmail = remoteOption(o, "owner-email");
  setup.ownerName = o.values.count("owner-name") ? o.values.at("owner-name") : "Inhaber";
  provisioning::RemoteReport report;
  try {
    report = provisioning::provisionRemoteShop(*server, setup, o.password);
  } catch (const provisioning::SetupError& e) {
    remoteSetupFailure(e);
  }
  for (const auto& w : report.warnings) std::cerr << "Hinweis: " << w << "\n";
  if (report.shopCreated)
    std::cout << "Shop \"" << report.shopName
              << "\" auf dem Server angelegt. Inhaber: " << setup.ownerEmail << "\n";
  else
    std::cout << "Shop \"" << report.shopName << "\" besteht bereits auf dem Server; "
              << (report.created == 0 ? std::string("nichts zu ergänzen.")
                                      : std::to_string(report.created) + " fehlende Teile ergänzt.")
              << "\n";
  return 0;
}

// Saves a program ended in the middle of are put right, as the program does after its
// sign-in: the storage places, loaners and parts they held are free again. The steps run
// here with the key's server rights, as the function runtime would run them.
void remoteFinishInterruptedSaves(const RemoteOptions& o, backend::RemoteAdmin& server,
                                  const Json& store) {
  backend::RemoteBackendClient::Options options;
  options.endpoint = remoteRequired(o, "endpoint");
  options.projectId = remoteRequired(o, "project");
  options.apiKey = readSecretFile(remoteRequired(o, "api-key-file"), "API-Schlüssel");
  options.caFile = remoteOption(o, "ca-file");
  StoreContext::set(store.value("storeSpecificDatabase", std::string()),
                    store.value("$id", std::string()));
  int finished = 0;
  try {
    finished =
        AppwriteJobRepository(serialStepsHere(backend::RemoteBackendClient::open(options), server))
            .finishInterruptedSaves();
  } catch (...) {
    StoreContext::clear();
    throw;
  }
  StoreContext::clear();
  if (finished > 0)
    std::cout << "Abgebrochene Speichervorgänge abgeschlossen: " << finished << "\n";
}

int remoteStatus(const RemoteOptions& o) {
  auto server = remoteOpen(o);
  auto store = provisioning::existingShop(*server);
  std::cout << (store ? "Shop vorhanden: " + store->value("storeName", std::string())
                      : std::string("Kein Shop"))
            << "\n";
  if (store) remoteFinishInterruptedSaves(o, *server, *store);
  return store ? 0 : kRemoteNoShop;
}

// Creates the variable or changes its value; the value never reaches the output.
void remoteVariable(backend::RemoteAdmin& server, const std::string& functionPath,
                    const Json& existing, const std::string& key, const std::string& value) {
  for (const auto& v : existing.value("variables", Json::array())) {
    if (!v.is_object() || v.value("key", std::string()) != key) continue;
    if (v.value("value", std::string()) == value) return;
    server.put(functionPath + "/variables" + backend::RemoteAdmin::segment(v.value("$id", "")),
               Json{{"key", key}, {"value", value}});
    return;
  }
  server.post(functionPath + "/variables", Json{{"key", key}, {"value", value}});
}

int remoteDeploy(const RemoteOptions& o) {
  auto server = remoteOpen(o);
  // The functions' own key: a narrower one may be given, else the administration key.
  const std::string keyFile = remoteOption(o, "server-key-file").empty()
                                  ? remoteRequired(o, "api-key-file")
                                  : remoteOption(o, "server-key-file");
  std::vector<std::pair<std::string, std::string>> variables{
      {function_entry::kKeyVariable, readSecretFile(keyFile, "Schlüssel der Funktionen")}};
  for (const auto& [name, file] : o.variables) {
    if (name.empty() ||
        name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") != std::string::npos)
      throw AdminFailure{"Ungültiger Variablenname: \"" + name + "\" (A-Z, 0-9, _).", kRemoteUsage};
    variables.emplace_back(name, readSecretFile(file, "Variable " + name));
  }
  std::string source = remoteOption(o, "source");
  if (source.empty()) source = KORVANTO_SOURCE_DIR;
  FunctionPackager packager(source);

  registerServerFunctions();
  for (const auto& f : schema::serverFunctions()) {
    auto entry = backend::FunctionRegistry::instance().find(f.id);
    if (!entry) throw AdminFailure{"Die Funktion " + f.name + " ist im Programm nicht vorhanden."};
    const std::string path = "/functions" + backend::RemoteAdmin::segment(f.id);
    const Json settings{{"name", f.name},
                        {"runtime", FunctionPackager::kRuntime},
                        {"execute", Json::array({entry->guests ? "any" : "users"})},
                        {"timeout", f.timeoutSeconds},
                        {"enabled", true},
                        {"logging", true},
                        {"entrypoint", FunctionPackager::kEntrypoint},
                        {"commands", FunctionPackager::kCommands}};
    if (server->find(path)) {
      server->put(path, settings);
    } else {
      Json create = settings;
      create["functionId"] = f.id;
      server->post("/functions", create);
    }
    const Json existing = server->get(path + "/variables");
    for (const auto& [key, value] : variables) remoteVariable(*server, path, existing, key, value);
    const Json deployment =
        server->upload(path + "/deployments",
                       {{"entrypoint", FunctionPackager::kEntrypoint},
                        {"commands", FunctionPackager::kCommands},
                        {"activate", "true"}},
                       "code", f.id + ".tar.gz", packager.archive(f.id, f.name));
    std::cout << "Funktion " << f.name << " (" << f.id << "): Bereitstellung "
              << deployment.value("$id", std::string("?")) << " hochgeladen.\n";
  }
  return 0;
}

}  // namespace

std::string readSecretFile(const std::string& path, const std::string& what) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw AdminFailure{what + ": Datei kann nicht gelesen werden: " + path};
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.pop_back();
  if (line.empty()) throw AdminFailure{what + ": Die Datei ist leer: " + path};
  return line;
}

int runRemote(const std::string& command, const RemoteOptions& options) {
  if (command == "init") return remoteInit(options);
  if (command == "status") return remoteStatus(options);
  if (command == "deploy-functions") return remoteDeploy(options);
  throw AdminFailure{"Der Befehl " + command + " ist mit --endpoint nicht möglich.", kRemoteUsage};
}

}  // namespace korvanto::admin
