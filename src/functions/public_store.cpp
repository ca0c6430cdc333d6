/*
 * Answers a function call with one store document and its logo. The request body gives the store
 * id, the document is read from the global database, and the caller's teams are compared with the
 * document's team: for an outsider the hidden keys are overwritten and the counters removed before
 * the answer is put together. A missing id or an unknown shop is answered with an error text,
 * while other backend errors are thrown on.
 */
#include "functions/public_store.h"

#include <QByteArray>
#include <algorithm>

#include "packages/store_repository/store_repo.h"

namespace korvanto {

namespace {

// Keys a guest never sees, with the harmless value the store record can still read.
const std::vector<std::pair<const char*, Json>>& hiddenKeys() {
  static const std::vector<std::pair<const char*, Json>> keys = {{"customSMTP", nullptr},
                                                                 {"addCustomerPin", ""},
                                                                 {"teamID", ""},
                                                                 {"userProfilePics", Json::array()},
                                                                 {"lexOrganizationId", nullptr},
                                                                 {"bccEmail", nullptr},
                                                                 {"customerCount", 0},
                                                                 {"supplierCount", 0}};
  return keys;
}
const char* const kCounters[] = {"jobNumber", "customerNumber", "deliveryNumber", "invoiceNumber"};

std::string answerPublicStore(const backend::FunctionCall& call) {
  // Parsing runs without exceptions: broken JSON gives a discarded value, which is no object and
  // so ends in the same answer as a missing storeID.
  Json body = Json::parse(call.body, nullptr, false);
  if (!body.is_object() || !body.contains("storeID") || !body["storeID"].is_string())
    return Json{{"error", "Ungültige Anfrage: storeID fehlt."}}.dump();
  backend::Databases db(call.server);
  Json store;
  try {
    store = db.getDocument(ids::globalDatabase, ids::stores, body["storeID"].get<std::string>());
  } catch (const backend::BackendException& e) {
    if (e.code() == 404) return Json{{"error", "Shop nicht gefunden."}}.dump();
    throw;
  }
  const auto& teams = call.caller.teamIds;
  // Decided before the overwriting below, because teamID is itself one of the hidden keys and the
  // comparison needs its stored value.
  const bool member =
      std::find(teams.begin(), teams.end(), store.value("teamID", std::string())) != teams.end();
  store.erase("$permissions");
  if (!member) {
    for (const auto& [key, value] : hiddenKeys()) store[key] = value;
    for (const char* key : kCounters) store.erase(key);
  }
  Json logo = nullptr;
  if (std::string id = store.value("logo", std::string()); !id.empty()) {
    try {
      std::string bytes = backend::Storage(call.server).getFileDownload(ids::logos, id);
      // JSON text cannot carry raw bytes; base64 turns three bytes into four characters, so a 300
      // kB logo adds about 400 kB to the answer.
      logo = QByteArray::fromStdString(bytes).toBase64().toStdString();
    } catch (const backend::BackendException& e) {
      if (e.code() != 404) throw;  // a shop whose logo is gone shows none
    }
  }
  return Json{{"error", nullptr}, {"store", store}, {"logo", logo}}.dump();
}

}  // namespace

void registerPublicStoreFunction() {
  backend::FunctionRegistry::instance().add(ids::publicStoreFunction, answerPublicStore,
                                            /*guests=*/true);
}

}  // namespace korvanto
