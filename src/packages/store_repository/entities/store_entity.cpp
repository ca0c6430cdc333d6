/*
 * Converts the store document between JSON and StoreEntity. Reading fills in defaults for settings
 * that may be absent and throws where a value has an unusable form; writing yields either the full
 * form or a reduced one for backups. The reduced form drops the mail password, and
 * keepStoredSmtpPassword puts it back when settings are restored onto the same mail account.
 */
#include "packages/store_repository/entities/store_entity.h"

#include "core/record_json.h"
#include "core/utils/color_strings.h"

namespace korvanto {

const char* const kDefaultJobEmail =
    "Sehr verehrte/r {anrede} {nachname}, \n\nWir freuen uns über die Erteilung des Auftrags "
    "{auftragsnummer} und bedanken uns für Ihr Vertrauen in uns. \n\nAnbei senden wir ihnen "
    "eine Kopie Ihres Auftrags.";
const char* const kDefaultKvaEmail =
    "Sehr verehrte/r {anrede} {nachname},\n\nWir haben im Zuge der Reparatur {auftragsnummer} "
    "einen Kostenvoranschlag erstellt und benötigen nun Ihre Rückmeldung.";
const char* const kDefaultInvoiceEmail =
    "Sehr verehrte/r {anrede} {nachname},\n\nWir möchten Sie hiermit über die Erstellung einer "
    "Rechnung informieren.";

namespace {

// Missing, null or "" give the default template.
std::string templateOr(const Json& map, const char* key, const char* fallback) {
  // Because "" also falls back, a template saved as empty comes back as the default text on the
  // next read.
  std::string text = json::stringOr(map, key, "");
  return text.empty() ? std::string(fallback) : text;
}

// Accepts three states: no server (missing, null, "" or the text "null"), a map, or JSON text.
// Other types, such as a number, throw.
std::optional<CustomSMTP> readSmtp(const Json& map) {
  auto it = map.find("customSMTP");
  if (it == map.end() || it->is_null()) return std::nullopt;
  // A map may come from a backup, so this reader tolerates a missing password; the text form below
  // goes through the reader that asks for one.
  if (it->is_object()) return CustomSMTP::fromBackupJson(*it);
  if (!it->is_string()) throw TypeError("Feld \"customSMTP\": Text erwartet");
  const std::string text = it->get<std::string>();
  // The text "null" is caught before decoding, since it would decode to a JSON null that has no
  // fields to read.
  if (text.empty() || text == "null") return std::nullopt;
  return CustomSMTP::fromJson(json::decodeText(text));
}

std::vector<std::string> readProfilePics(const Json& map) {
  auto it = map.find("userProfilePics");
  // A missing list is an error here, not an empty one, so the reduced form of toJson cannot be
  // read back on its own.
  if (it == map.end() || !it->is_array())
    throw TypeError("Feld \"userProfilePics\": Liste erwartet");
  std::vector<std::string> out;
  // An element that is not text is kept as its JSON text, so 5 becomes "5" and the list keeps its
  // length and order.
  for (const auto& e : *it) out.push_back(e.is_string() ? e.get<std::string>() : e.dump());
  return out;
}

}  // namespace

StoreEntity StoreEntity::fromJson(const Json& map) {
  json::requireObject(map);
  StoreEntity s;
  s.storeName = json::reqString(map, "storeName");
  s.pdfLetter = json::optString(map, "pdfLetter");
  s.street = json::reqString(map, "street");
  s.plz = json::reqString(map, "plz");
  s.city = json::reqString(map, "city");
  s.telephoneNumber = json::reqString(map, "telephoneNumber");
  s.email = json::reqString(map, "email");
  s.storeNotices = nested::readList<StoreNotice>(map, "storeNotices");
  s.customSMTP = readSmtp(map);
  s.appColor = parseColor(json::reqString(map, "appColor"));
  s.secondaryColor = parseColor(json::reqString(map, "secondaryColor"));
  s.logo = json::optString(map, "logo");
  s.teamID = json::reqString(map, "teamID");
  s.storeSpecificDatabase = json::reqString(map, "storeSpecificDatabase");
  s.storeNumber = json::reqInt(map, "storeNumber");
  s.addCustomerPin = json::reqString(map, "addCustomerPin");
  s.jobEmail = templateOr(map, "jobEmail", kDefaultJobEmail);
  s.kvaEmail = templateOr(map, "kvaEmail", kDefaultKvaEmail);
  s.invoiceEmail = templateOr(map, "invoiceEmail", kDefaultInvoiceEmail);
  s.invoiceText = json::optString(map, "invoiceText");
  s.kvaFooter = json::optString(map, "kvaFooter");
  s.checklist = nested::readList<ChecklistItem>(map, "checklist");
  s.userProfilePics = readProfilePics(map);
  // The fallbacks from here on repeat the initialisers in StoreFields. Change both together, or a
  // document without the key and a freshly built entity will disagree.
  s.showRepeatTime = json::boolOr(map, "showRepeatTime", true);
  s.enableExternalKiosk = json::boolOr(map, "enableExternalKiosk", false);
  s.showPrices = json::boolOr(map, "showPrices", false);
  s.kvaCost = json::doubleOr(map, "kvaCost", 29.95);
  // Key and field names differ. A missing key silently reads as false, so a renamed key would
  // switch the setting off without an error.
  s.enableMaintenance = json::boolOr(map, "coffeeMode", false);
  s.firstTime = json::boolOr(map, "FirstTime", true);
  s.showIMEI = json::boolOr(map, "showIMEI", true);
  s.reducedColor = json::boolOr(map, "reducedColor", false);
  s.etikettStyle = json::intOr(map, "etikettStyle", 1);
  s.kvaStyle = json::intOr(map, "kvaStyle", 1);
  s.url = json::optString(map, "url");
  s.lexOrganizationId = json::optString(map, "lexOrganizationId");
  s.forcePin = json::boolOr(map, "forcePin", false);
  s.twoReady = json::boolOr(map, "2Ready", false);
  s.jobOffset = json::intOr(map, "jobOffset", 0);
  s.useStoragePlaces = json::boolOr(map, "useStoragePlaces", true);
  // Tests for presence, not content. The default is built from the name, address, telephone and
  // e-mail, so those must be read first: street "Weg 1", plz "12345" and city "Ort" give "Adresse:
  // Weg 1 12345 Ort". Once written back by toJson it is ordinary stored text and no longer follows
  // a change of address.
  if (auto sig = json::optString(map, "email_signature")) {
    s.emailSignature = *sig;
  } else {
    s.emailSignature = "Mit freundlichen Grüßen\nIhr " + s.storeName + " Team\n\n" + s.storeName +
                       "\nAdresse: " + s.street + " " + s.plz + " " + s.city +
                       "\nTelefon: " + s.telephoneNumber + "\nEmail: " + s.email;
  }
  s.lastActiveVersion = json::optString(map, "lastActiveVersion");
  s.customerCount = json::intOr(map, "customerCount", 0);
  s.supplierCount = json::intOr(map, "supplierCount", 0);
  s.vatFree = json::boolOr(map, "vatFree", false);
  s.bccEmail = json::optString(map, "bccEmail");
  s.taxNumber = json::optString(map, "taxNumber");
  // The keys with a dollar sign are Appwrite's own document attributes; they are read here but
  // toJson does not write them.
  s.id = json::reqString(map, "$id");
  s.updatedAt = json::reqDate(map, "$updatedAt");
  s.createdAt = json::reqDate(map, "$createdAt");
  return s;
}

namespace {

// An unset value becomes an explicit null, so its key is still present in the written object.
Json optText(const std::optional<std::string>& v) {
  return v ? Json(*v) : Json(nullptr);
}

}  // namespace

Json StoreEntity::toJson(bool obfuscate) const {
  Json j = Json::object();
  j["storeName"] = storeName;
  j["street"] = street;
  j["plz"] = plz;
  j["city"] = city;
  j["telephoneNumber"] = telephoneNumber;
  j["email"] = email;
  j["storeNotices"] = nested::writeList(storeNotices);
  // Without the password key, a backup reads back with an empty password, which is what
  // keepStoredSmtpPassword looks for.
  if (!customSMTP)
    j["customSMTP"] = nullptr;
  else
    j["customSMTP"] = obfuscate ? customSMTP->toJsonWithoutPassword() : customSMTP->toJson();
  j["appColor"] = colorToString(appColor);
  j["secondaryColor"] = colorToString(secondaryColor);
  j["addCustomerPin"] = addCustomerPin;
  j["jobEmail"] = jobEmail;
  j["kvaEmail"] = kvaEmail;
  j["invoiceEmail"] = invoiceEmail;
  j["invoiceText"] = optText(invoiceText);
  j["kvaFooter"] = optText(kvaFooter);
  j["checklist"] = nested::writeList(checklist);
  j["showRepeatTime"] = showRepeatTime;
  j["enableExternalKiosk"] = enableExternalKiosk;
  j["showPrices"] = showPrices;
  j["kvaCost"] = kvaCost;
  j["coffeeMode"] = enableMaintenance;
  j["showIMEI"] = showIMEI;
  j["reducedColor"] = reducedColor;
  j["etikettStyle"] = etikettStyle;
  j["kvaStyle"] = kvaStyle;
  j["url"] = optText(url);
  j["forcePin"] = forcePin;
  j["jobOffset"] = jobOffset;
  j["useStoragePlaces"] = useStoragePlaces;
  j["email_signature"] = emailSignature;
  j["lastActiveVersion"] = optText(lastActiveVersion);
  j["taxNumber"] = optText(taxNumber);
  // This return is the dividing line: a key added above it also lands in backups, one added below
  // stays in the full form. Currently 33 keys come before it and 13 after.
  if (obfuscate) return j;
  j["customerCount"] = customerCount;
  j["supplierCount"] = supplierCount;
  j["2Ready"] = twoReady;
  j["lexOrganizationId"] = optText(lexOrganizationId);
  j["FirstTime"] = firstTime;
  j["logo"] = optText(logo);
  j["pdfLetter"] = optText(pdfLetter);
  j["teamID"] = teamID;
  j["storeSpecificDatabase"] = storeSpecificDatabase;
  j["storeNumber"] = storeNumber;
  j["userProfilePics"] = userProfilePics;
  j["vatFree"] = vatFree;
  j["bccEmail"] = optText(bccEmail);
  return j;
}

// Works on its own copy of restored; stored is left alone. With host "h" and user "u" on both
// sides and an empty restored password, the stored one is taken over. With another host or user it
// stays empty, as the password belongs to the old account. Port and ssl are not compared, so
// changing them keeps the password.
StoreEntity keepStoredSmtpPassword(const StoreEntity& stored, StoreEntity restored) {
  if (restored.customSMTP && restored.customSMTP->password.empty() && stored.customSMTP &&
      stored.customSMTP->host == restored.customSMTP->host &&
      stored.customSMTP->userName == restored.customSMTP->userName)
    restored.customSMTP->password = stored.customSMTP->password;
  return restored;
}

}  // namespace korvanto
