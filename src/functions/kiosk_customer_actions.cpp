#include "functions/kiosk_customer_actions.h"

#include <QString>

#include <array>
#include <optional>
#include <string>

#include "core/record_json.h"
#include "functions/shop_data_service.h"
#include "packages/customer_repository/entities/customer_entity.h"
#include "packages/repository_frame/repository_frame.h"

namespace korvanto {

namespace Query = backend::Query;

namespace kiosk_customer {

// A text of the request; missing or null is the empty text.
std::string bodyText(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return "";
  if (!it->is_string())
    throw ShopDataError(std::string("Ungültige Anfrage: \"") + key + "\" muss ein Text sein.");
  return it->get<std::string>();
}

std::string trimmed(const std::string& text) {
  return QString::fromStdString(text).trimmed().toStdString();
}

// Trimmed and case-folded, so that "Müller " and "MÜLLER" compare equal.
std::string comparable(const std::string& text) {
  return QString::fromStdString(text).trimmed().toCaseFolded().toStdString();
}

std::string storedText(const Json& document, const char* key) {
  auto it = document.find(key);
  if (it == document.end() || it->is_null()) return "";
  return json::elementText(*it);
}

std::optional<Json> customerDocument(const ShopDataRequest& r, const std::string& id) {
  try {
    return backend::Databases(r.server()).getDocument(r.databaseId, ids::customers, id);
  } catch (const backend::BackendException& e) {
    if (e.code() == 404 || e.code() == 400) return std::nullopt;
    throw;
  }
}

bool isSupplierDocument(const Json& document) {
  try {
    return CustomerEntity::fromJson(document).category == "Lieferant";
  } catch (const std::exception&) {
    return true;  // a document that does not read as a customer is never handed out
  }
}

Json matchCustomer(const ShopDataRequest& r) {
  constexpr std::array kKeys{"firstName", "lastName", "street", "plz", "city"};
  std::array<std::string, kKeys.size()> wanted;
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    wanted[i] = comparable(bodyText(r.body, kKeys[i]));
    // An empty field would match any customer who left it empty.
    if (wanted[i].empty()) return Json::object();
  }
  // Narrowed on the server by last name and postcode; every field is then compared
  // exactly here.
  const auto candidates =
      frame::listAllDocuments(backend::Databases(r.server()), r.databaseId, ids::customers,
                              {Query::orderDesc("number"),
                               Query::contains("lastName", trimmed(bodyText(r.body, "lastName"))),
                               Query::contains("plz", trimmed(bodyText(r.body, "plz")))},
                              frame::StopRule::untilTotal);
  for (const auto& document : candidates) {
    bool same = true;
    for (std::size_t i = 0; i < kKeys.size() && same; ++i)
      same = comparable(storedText(document, kKeys[i])) == wanted[i];
    // Only the link: the guest typed the data and gets none of the stored record back.
    if (same && !isSupplierDocument(document))
      return Json{{"customer", Json{{"$id", document.value("$id", std::string())}}}};
  }
  return Json::object();
}

// The customer a job belongs to: its customer id, else the id in its customer copy.
std::string jobCustomerId(const Json& job) {
  std::string id = storedText(job, "customerID");
  if (!id.empty()) return id;
  auto it = job.find("customer");
  if (it == job.end() || !it->is_string()) return "";
  Json copy = Json::parse(it->get<std::string>(), nullptr, false);
  if (!copy.is_object()) return "";
  auto idIt = copy.find("$id");
  return idIt != copy.end() && idIt->is_string() ? idIt->get<std::string>() : "";
}

Json matchRegularCustomer(const ShopDataRequest& r) {
  const std::string numberName = comparable(bodyText(r.body, "numberName"));
  const std::string serial = comparable(bodyText(r.body, "imeiSN"));
  if (numberName.empty() || serial.empty())
    throw ShopDataError(
        "Bitte geben Sie Ihren Nachnamen oder Ihre Kundennummer und die Seriennummer an.");

  backend::Databases db(r.server());
  const std::string serialQuery = trimmed(bodyText(r.body, "imeiSN"));
  // Newest job first; the first page that holds a match ends the search.
  for (long long offset = 0;; offset += frame::kFullListPage) {
    auto page =
        db.listDocuments(r.databaseId, ids::jobs,
                         {Query::limit(frame::kFullListPage), Query::offset(offset),
                          Query::orderDesc("number"), Query::contains("imei", serialQuery)});
    for (const auto& job : page.documents) {
      if (comparable(storedText(job, "imei")) != serial) continue;
      const std::string customerId = jobCustomerId(job);
      if (customerId.empty()) continue;
      auto customer = customerDocument(r, customerId);
      if (!customer || isSupplierDocument(*customer)) continue;
      const bool byName = comparable(storedText(*customer, "lastName")) == numberName;
      if (!byName && comparable(storedText(*customer, "number")) != numberName) continue;
      // The guest is anonymous: the link to the record and the name as typed go back,
      // nothing of the stored address, e-mail or telephone. The guest types those, and
      // the job joins the stored customer only when they are his (kiosk_upload.cpp).
      Json found{{"$id", customer->value("$id", std::string())}};
      if (byName) found["lastName"] = trimmed(bodyText(r.body, "numberName"));
      auto device = job.find("deviceID");
      return Json{{"customer", found},
                  {"deviceId", device != job.end() ? *device : Json(nullptr)}};
    }
    if (static_cast<long long>(page.documents.size()) < frame::kFullListPage) break;
  }
  throw ShopDataError("Zu diesen Angaben wurde kein früherer Auftrag gefunden.");
}

}  // namespace kiosk_customer

void registerKioskCustomerActions() {
  addShopDataAction("matchCustomer", ShopDataAccess::openKiosk, kiosk_customer::matchCustomer);
  addShopDataAction("matchRegularCustomer", ShopDataAccess::openKiosk,
                    kiosk_customer::matchRegularCustomer);
}

}  // namespace korvanto
