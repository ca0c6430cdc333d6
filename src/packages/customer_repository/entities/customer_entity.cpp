#include "packages/customer_repository/entities/customer_entity.h"

#include <QString>

#include "core/record_json.h"
#include "core/store_context.h"
#include "packages/customer_repository/utils/clean_utf.h"

namespace korvanto {
namespace {

bool filled(const std::optional<std::string>& s) {
  return s && !s->empty();
}

Json orNull(const std::optional<std::string>& s) {
  return s ? Json(*s) : Json(nullptr);
}
Json orNull(const std::optional<long long>& v) {
  return v ? Json(*v) : Json(nullptr);
}
Json filledOrNull(const std::optional<std::string>& s) {
  return filled(s) ? Json(*s) : Json(nullptr);
}

// The text form of any stored value: a number 23001 gives "23001", nothing "null".
std::string textForm(const Json* v) {
  return v ? json::elementText(*v) : "null";
}

const Json* member(const Json& j, const char* key) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(key);
  return it == j.end() || it->is_null() ? nullptr : &*it;
}

std::string memberText(const Json* j, const char* key) {
  if (!j) return "";
  return json::stringOr(*j, key, "");
}

DateTime dateOr(const Json& j, const char* key) {
  return json::optDate(j, key).value_or(customerDefaultTime());
}

std::string normaliseCategory(const std::string& stored) {
  auto lower = QString::fromStdString(stored).toLower().toStdString();
  if (lower == "kunde" || lower == "person" || lower == "company" || lower == "firma")
    return "Kunde";
  if (lower == "lieferant" || lower == "vendor") return "Lieferant";
  return lower;
}

}  // namespace

DateTime customerDefaultTime() {
  return DateTime::utc(2023, 7, 16, 10, 30);
}

std::string CustomerFields::toShortString() const {
  std::string s = number + " " + firstName + " " + lastName;
  if (filled(firm)) s += " " + *firm;
  if (filled(email)) s += " " + *email;
  return s;
}

std::string CustomerFields::toString() const {
  return toShortString() + " " + street + " " + plz + " " + city;
}

CustomerEntity CustomerEntity::fromJson(const Json& map) {
  json::requireObject(map);
  CustomerEntity e;
  e.category = normaliseCategory(json::stringOr(map, "category", "Person"));
  auto number = map.find("number");
  e.number = textForm(number == map.end() ? nullptr : &*number);
  e.anrede = json::stringOr(map, "anrede", "");
  e.titel = json::stringOr(map, "titel", "");
  e.firstName = json::reqString(map, "firstName");
  e.lastName = json::reqString(map, "lastName");
  e.firm = json::stringOr(map, "firm", "");
  e.street = json::reqString(map, "street");
  e.plz = json::reqString(map, "plz");
  e.city = json::reqString(map, "city");
  e.email = json::stringOr(map, "email", "");
  e.mobile = json::stringOr(map, "mobile", "");
  e.telephone = json::stringOr(map, "telephone", "");
  e.worker = json::stringOr(map, "worker", "");
  e.id = json::stringOr(map, "$id", "");
  e.updatedAt = dateOr(map, "$updatedAt");
  e.createdAt = dateOr(map, "$createdAt");
  e.lexContactId = json::optString(map, "lecContactId");
  e.version = json::optInt(map, "version");
  e.notice = json::optString(map, "notice");
  return e;
}

Json CustomerEntity::toJson(CustomerJsonOptions options) const {
  Json j = Json::object();
  j["number"] = number;
  j["numberValue"] = json::numberValue(number);
  j["anrede"] = orNull(anrede);
  j["titel"] = orNull(titel);
  j["firstName"] = firstName;
  j["lastName"] = lastName;
  j["firm"] = orNull(firm);
  j["street"] = street;
  j["plz"] = plz;
  j["city"] = city;
  j["email"] = orNull(email);
  j["mobile"] = orNull(mobile);
  j["telephone"] = orNull(telephone);
  j["worker"] = orNull(worker);
  j["category"] = category;
  j["storeID"] = StoreContext::storeId();
  j["lecContactId"] = orNull(lexContactId);  // the stored key is spelled with c
  j["version"] = orNull(version);
  j["summary"] = toString();
  if (options.updateNotice) j["notice"] = filledOrNull(notice);
  if (!options.uploadJson) {
    j["$id"] = id;
    j["$updatedAt"] = updatedAt.toIso8601String();
  }
  return j;
}

Json CustomerEntity::toLexofficeJson(bool company) const {
  Json address = {{"street", street}, {"zip", plz}, {"city", city}, {"countryCode", "DE"}};
  Json j = Json::object();
  j["addresses"] = {{"billing", Json::array({address})}, {"shipping", Json::array({address})}};
  bool vendor = category == "Lieferant";
  j["roles"] = {{"vendor", vendor ? Json::object() : Json(nullptr)},
                {"customer", vendor ? Json(nullptr) : Json::object()}};
  if (company) {
    Json persons = nullptr;
    if (!lastName.empty()) {
      persons = Json::array({Json{{"salutation", orNull(anrede)},
                                  {"firstName", firstName},
                                  {"lastName", lastName},
                                  {"emailAddress", orNull(email)},
                                  {"phoneNumber", filledOrNull(mobile)},
                                  {"primary", true}}});
    }
    j["company"] = {
        {"name", firm.value_or("")}, {"allowTaxFreeInvoices", true}, {"contactPersons", persons}};
    j["person"] = nullptr;
  } else {
    j["company"] = nullptr;
    j["person"] = {
        {"salutation", orNull(anrede)}, {"firstName", firstName}, {"lastName", lastName}};
  }
  j["emailAddresses"] = filled(email) ? Json{{"business", Json::array({*email})}} : Json(nullptr);
  if (filled(mobile) || filled(telephone)) {
    j["phoneNumbers"] = {
        {"mobile", filled(mobile) ? Json::array({*mobile}) : Json(nullptr)},
        {"private", filled(telephone) ? Json::array({*telephone}) : Json(nullptr)}};
  } else {
    j["phoneNumbers"] = nullptr;
  }
  j["version"] = version.value_or(0);
  return j;
}

CustomerEntity CustomerEntity::fromLexofficeJson(const Json& raw) {
  json::requireObject(raw);
  const Json contact =
      Json::parse(cleanUtf(raw.dump(-1, ' ', false, Json::error_handler_t::replace)));

  std::vector<std::string> emails;
  if (const Json* list = member(contact, "emailAddresses"); list && list->is_object()) {
    for (const auto& [name, values] : list->items()) {
      if (!values.is_array()) continue;
      for (const auto& v : values) emails.push_back(textForm(&v));
    }
  }
  std::vector<std::pair<std::string, std::string>> phones;
  if (const Json* table = member(contact, "phoneNumbers"); table && table->is_object()) {
    for (const auto& [name, values] : table->items()) {
      if (values.is_array() && !values.empty()) phones.emplace_back(name, textForm(&values[0]));
    }
  }

  const Json* roles = member(contact, "roles");
  const Json* vendor = roles ? member(*roles, "vendor") : nullptr;
  const Json* customer = roles ? member(*roles, "customer") : nullptr;
  const Json* role = vendor ? vendor : customer;
  if (!role) throw TypeError("Kontakt ohne Kunden- oder Lieferantenrolle");

  const Json* person = member(contact, "person");
  const Json* company = member(contact, "company");

  CustomerEntity e;
  e.number = textForm(member(*role, "number"));
  e.anrede = memberText(person, "salutation");
  if (!company) {
    if (!person) throw TypeError("Kontakt ohne Person und ohne Firma");
    e.firstName = memberText(person, "firstName");
    e.lastName = memberText(person, "lastName");
  } else if (const Json* persons = member(*company, "contactPersons")) {
    if (!persons->is_array() || persons->empty())
      throw TypeError("Firmenkontakt ohne Ansprechpartner");
    e.firstName = memberText(&(*persons)[0], "firstName");
    e.lastName = memberText(&(*persons)[0], "lastName");
  }
  e.firm = memberText(company, "name");

  if (const Json* addresses = member(contact, "addresses")) {
    if (const Json* billing = member(*addresses, "billing");
        billing && billing->is_array() && !billing->empty()) {
      const Json& first = (*billing)[0];
      e.street = memberText(&first, "street");
      e.plz = memberText(&first, "zip");
      e.city = memberText(&first, "city");
    }
  }
  e.email = emails.empty() ? "" : emails.front();
  e.mobile = "";
  e.telephone = "";
  for (const auto& [name, phone] : phones) {
    if (name == "mobile") {
      e.mobile = phone;
      break;
    }
  }
  for (const auto& [name, phone] : phones) {
    if (name != "mobile") {
      e.telephone = phone;
      break;
    }
  }
  e.worker = json::stringOr(contact, "worker", "");
  e.category = vendor ? "Lieferant" : person ? "Person" : "Company";
  e.updatedAt = dateOr(contact, "$updatedAt");
  e.createdAt = dateOr(contact, "$createdAt");
  e.lexContactId = json::optString(contact, "id");
  e.version = json::optInt(contact, "version");
  e.notice = json::optString(contact, "notice");
  e.titel = "";
  e.id = "";
  return e;
}

}  // namespace korvanto
