#include "functions/shop_data_service.h"

#include <QString>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include "core/logger.h"
#include "packages/repository_frame/repository_frame.h"

namespace korvanto {

namespace Query = backend::Query;

namespace {

struct Entry {
  ShopDataAccess access;
  ShopDataAction run;
};

std::mutex& actionsMutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, Entry>& actions() {
  static std::map<std::string, Entry> a;
  return a;
}
std::optional<Entry> findAction(const std::string& name) {
  std::lock_guard lock(actionsMutex());
  auto it = actions().find(name);
  if (it == actions().end()) return std::nullopt;
  return it->second;
}

// Documents go out in their stored form; who may read them is the server's business.
Json outgoing(Json document) {
  document.erase("$permissions");
  return document;
}
Json outgoingAll(const std::vector<Json>& documents) {
  Json list = Json::array();
  for (const auto& d : documents) list.push_back(outgoing(d));
  return list;
}

std::vector<Json> listAll(const ShopDataRequest& r, const char* collection,
                          const std::vector<std::string>& order) {
  return frame::listAllDocuments(backend::Databases(r.server()), r.databaseId, collection, order,
                                 frame::StopRule::untilTotal);
}

// The device named by "deviceId"; nothing when it is not given or not there.
std::optional<Json> namedDevice(const ShopDataRequest& r) {
  auto it = r.body.find("deviceId");
  if (it == r.body.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
  try {
    return outgoing(backend::Databases(r.server())
                        .getDocument(r.databaseId, ids::devices, it->get<std::string>()));
  } catch (const backend::BackendException& e) {
    if (e.code() == 404) return std::nullopt;
    throw;
  }
}

Json loadErrors(const ShopDataRequest& r) {
  Json result{{"errors", outgoingAll(listAll(r, ids::faults, {Query::orderAsc("index")}))}};
  if (auto device = namedDevice(r)) result["device"] = *device;
  return r.handOver(result, "errors.json");
}

Json loadDeviceById(const ShopDataRequest& r) {
  auto device = namedDevice(r);
  if (!device) throw ShopDataError("Gerät nicht gefunden.");
  return Json{{"device", *device}};
}

// The status kiosk jobs receive: the first one meant for jobs created outside the
// shop, else the one new jobs get.
Json kioskStatus(const ShopDataRequest& r) {
  backend::Databases db(r.server());
  for (auto filters :
       {std::vector<std::string>{Query::equal("type", 6)}, std::vector<std::string>{}}) {
    std::vector<std::string> queries{Query::limit(1), Query::orderAsc("index")};
    queries.insert(queries.end(), filters.begin(), filters.end());
    auto list = db.listDocuments(r.databaseId, ids::statuses, queries);
    if (!list.documents.empty()) return outgoing(list.documents.front());
  }
  return nullptr;
}

// What the kiosk shows of a device; the rest (prices above all) comes with the chosen
// device when its faults are loaded ("loadErrors" with "deviceId").
Json kioskDevice(Json& stored) {
  Json out = Json::object();
  for (const char* key : {"$id", "$createdAt", "$updatedAt", "group", "manufacturer", "modell", "tags"})
    if (auto it = stored.find(key); it != stored.end()) out[key] = std::move(*it);
  return out;
}

// Group, manufacturer and model, compared as the backend compares texts (case-insensitive),
// the order of creation between equals. Sorted here once: a sorted query would sort the
// whole catalogue again for every page of it. The keys are folded once per device.
Json sortedKioskDevices(std::vector<Json> devices) {
  struct Keyed {
    QString group, manufacturer, modell;
    std::size_t at;
  };
  auto folded = [](const Json& d, const char* key) {
    auto it = d.find(key);
    return it != d.end() && it->is_string()
               ? QString::fromStdString(it->get<std::string>()).toCaseFolded()
               : QString();
  };
  std::vector<Keyed> keys;
  keys.reserve(devices.size());
  for (std::size_t i = 0; i < devices.size(); ++i)
    keys.push_back({folded(devices[i], "group"), folded(devices[i], "manufacturer"),
                    folded(devices[i], "modell"), i});
  std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
    if (const int c = a.group.compare(b.group); c != 0) return c < 0;
    if (const int c = a.manufacturer.compare(b.manufacturer); c != 0) return c < 0;
    return a.modell.compare(b.modell) < 0;
  });
  Json out = Json::array();
  out.get_ref<Json::array_t&>().reserve(devices.size());
  for (const auto& k : keys) out.push_back(kioskDevice(devices[k.at]));
  return out;
}

// The whole catalogue in few large pages (5000, the most a server hands out at once),
// each going on after the last document read: by offset every page would walk the
// ones before it again.
std::vector<Json> allDevices(const ShopDataRequest& r) {
  constexpr long long kPage = 5000;
  backend::Databases db(r.server());
  std::vector<Json> out;
  for (;;) {
    std::vector<std::string> queries{
        Query::limit(kPage), Query::select({"$id", "$createdAt", "$updatedAt", "group",
                                            "manufacturer", "modell", "tags"})};
    if (!out.empty()) queries.push_back(Query::cursorAfter(out.back().value("$id", "")));
    auto page = db.listDocuments(r.databaseId, ids::devices, queries);
    const auto read = page.documents.size();
    for (auto& d : page.documents) out.push_back(std::move(d));
    if (static_cast<long long>(read) < kPage) break;
  }
  return out;
}

Json loadDevices(const ShopDataRequest& r) {
  Json result{
      {"devices", sortedKioskDevices(allDevices(r))},
      {"manufacturers",
       outgoingAll(listAll(r, ids::manufacturers, {Query::orderAsc("manufacturer")}))},
      {"kioskStatus", kioskStatus(r)}};
  return r.handOver(result, "devices.json");
}

const char* const kNoAccess = "Kein Zugriff auf die Daten dieses Shops.";

struct Store {
  Json document;
  bool member = false;
};

}  // namespace

bool provisionedStore(backend::BackendClient& server, const Json& store) {
  const std::string team = store.value("teamID", std::string());
  const std::string database = store.value("storeSpecificDatabase", std::string());
  if (team.empty()) return false;
  if (database.empty()) return true;  // refused later for want of a database
  const auto perms = store.value("$permissions", Json::array());
  const std::string teamRead = "read(\"team:" + team + "\")";
  if (std::find(perms.begin(), perms.end(), Json(teamRead)) == perms.end()) return false;
  auto claims =
      server.listDocuments(ids::globalDatabase, ids::stores,
                           {Query::limit(2), Query::equal("storeSpecificDatabase", database)});
  return claims.documents.size() == 1;
}

namespace {

// Members get their own shop whatever the body names; everybody else (guests, accounts
// without a shop) the named store, for the open kiosk only.
Store storeFor(const backend::FunctionCall& call, const std::string& namedStore) {
  backend::Databases db(call.server);
  if (!call.caller.userId.empty() && !call.caller.teamIds.empty()) {
    Json teams = Json::array();
    for (const auto& t : call.caller.teamIds) teams.push_back(t);
    auto own = db.listDocuments(ids::globalDatabase, ids::stores,
                                {Query::limit(1), Query::equal("teamID", teams)});
    if (!own.documents.empty()) {
      if (!provisionedStore(*call.server, own.documents.front())) throw ShopDataError(kNoAccess);
      return Store{own.documents.front(), true};
    }
  }
  Json store;
  try {
    store = db.getDocument(ids::globalDatabase, ids::stores, namedStore);
  } catch (const backend::BackendException& e) {
    if (e.code() == 404) throw ShopDataError("Shop nicht gefunden.");
    throw;
  }
  if (!provisionedStore(*call.server, store)) throw ShopDataError(kNoAccess);
  return Store{store, false};
}

std::string answerShopData(const backend::FunctionCall& call) {
  try {
    Json body = Json::parse(call.body, nullptr, false);
    if (!body.is_object() || !body.contains("storeID") || !body["storeID"].is_string())
      throw ShopDataError("Ungültige Anfrage: storeID fehlt.");
    std::string name;
    if (body.value("uploadJob", Json(false)) == Json(true))
      name = "uploadJob";
    else if (body.contains("action") && body["action"].is_string())
      name = body["action"].get<std::string>();
    else
      throw ShopDataError("Ungültige Anfrage: action fehlt.");
    auto action = findAction(name);
    if (!action) throw ShopDataError("Unbekannte Aktion \"" + name + "\".");

    const Store found = storeFor(call, body["storeID"].get<std::string>());
    const Json& store = found.document;
    const bool member = found.member;
    const bool kioskOpen = store.value("enableExternalKiosk", Json(false)) == Json(true);
    if (!member && action->access != ShopDataAccess::anyone &&
        !(action->access == ShopDataAccess::openKiosk && kioskOpen))
      throw ShopDataError(kNoAccess);

    ShopDataRequest request{call, body, store.value("$id", std::string()),
                            store.value("storeSpecificDatabase", std::string()), member};
    if (request.databaseId.empty()) throw ShopDataError("Der Shop hat keine eigene Datenbank.");
    return action->run(request).dump();
  } catch (const ShopDataError& e) {
    return Json{{"error", e.what()}}.dump();
  } catch (const backend::BackendException& e) {
    logger().e("Shop-Datendienst: ", e);
    // A value the store refused: its report names the field, which the caller words in
    // German at that field; anything else stays as unspecific as before.
    if (e.code() == 400 && e.type() == "document_invalid_structure")
      return Json{{"error", e.what()}}.dump();
    return Json{{"error", "Die Daten des Shops konnten nicht geladen werden."}}.dump();
  } catch (const std::exception& e) {
    logger().e("Shop-Datendienst: ", e);
    return Json{{"error", "Die Daten des Shops konnten nicht geladen werden."}}.dump();
  }
}

}  // namespace

Json ShopDataRequest::handOver(const Json& result, const std::string& fileName) const {
  const std::string role = call.caller.userId.empty() ? "any" : "user:" + call.caller.userId;
  Json file = call.server->createFile(
      ids::transferFiles, "unique()", fileName, result.dump(),
      std::vector<std::string>{"read(\"" + role + "\")", "delete(\"" + role + "\")"});
  return Json{{"fileID", file.at("$id")}};
}

void addShopDataAction(const std::string& action, ShopDataAccess access, ShopDataAction run) {
  std::lock_guard lock(actionsMutex());
  actions()[action] = Entry{access, std::move(run)};
}

void registerShopDataServiceFunction() {
  // The online kiosk reads the catalogue without anybody signed in.
  addShopDataAction("loadErrors", ShopDataAccess::openKiosk, loadErrors);
  addShopDataAction("loadDeviceById", ShopDataAccess::openKiosk, loadDeviceById);
  addShopDataAction("loadDevices", ShopDataAccess::openKiosk, loadDevices);
  // "matchCustomer", "matchRegularCustomer" and the kiosk's job upload ("uploadJob")
  // are added by their own files through addShopDataAction.
  backend::FunctionRegistry::instance().add(ids::shopDataService, answerShopData, /*guests=*/true);
}

}  // namespace korvanto
