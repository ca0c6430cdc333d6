/*
 * Converts a job between its stored JSON map and JobEntity, in both directions. Reading goes
 * through fromJson, which hands the fields with more than one stored form to the small readers at
 * the top, while toJson builds a new map from the fields alone. The two are not exact mirrors:
 * some values are reduced, sorted or merged when read, and some keys are derived when written. A
 * job that was read and written back can therefore differ from the stored map.
 */
#include "packages/job_repository/entities/job_entity.h"

#include <algorithm>

#include "core/logger.h"
#include "core/number_text.h"
#include "core/record_json.h"
#include "core/store_context.h"
#include "core/utils/check_if_empty.h"
#include "packages/job_repository/models/document_values.h"

namespace korvanto {
namespace {

// The stored customer text, or the customer's short text when it holds one.
std::string readCustomer(const Json& map) {
  // Text that is not a JSON object, or that CustomerEntity rejects, is returned unchanged, so a
  // job whose field already holds a short text still loads. When it does decode, the full record
  // is gone from the field afterwards; a caller who wants it stored again must pass the customer
  // to toJson.
  std::string text = json::reqString(map, "customer");
  Json decoded = Json::parse(text, nullptr, false);
  if (decoded.is_discarded() || !decoded.is_object()) return text;
  try {
    return CustomerEntity::fromJson(decoded).toShortString();
  } catch (const std::exception&) {
    return text;
  }
}

// Treats a missing key and a stored null alike. The pointer refers into map, so it must not
// outlive it.
const Json* present(const Json& map, const char* key) {
  auto it = map.find(key);
  return it == map.end() || it->is_null() ? nullptr : &*it;
}

// A missing key or null throws here as well, so a caller whose list may be absent has to ask
// present first, as readTextForms does.
const Json& listAt(const Json& map, const char* key) {
  const Json* v = present(map, key);
  if (!v || !v->is_array()) throw TypeError(std::string("Feld \"") + key + "\": Liste erwartet");
  return *v;
}

std::vector<std::string> readTextForms(const Json& map, const char* key) {
  std::vector<std::string> out;
  if (!present(map, key)) return out;
  for (const auto& e : listAt(map, key)) {
    // textForm reads by key from a map, so each element is wrapped in a small one to pass through
    // the same conversion as number, imei and code.
    Json holder = {{"v", e}};
    out.push_back(jobdoc::textForm(holder, "v"));
  }
  return out;
}

// Lenient, unlike readPin: a value that is neither number nor text, such as true, counts as no
// rabatt and does not stop the job from loading.
std::optional<double> readRabatt(const Json& map) {
  const Json* v = present(map, "rabatt");
  if (!v) return std::nullopt;
  if (v->is_number()) return v->get<double>();
  if (v->is_string()) return num::parseDecimal(v->get<std::string>());
  return std::nullopt;
}

// Accepts 1234 as well as the text "1234". A stored 12.5, or even 12.0, is no JSON integer and
// throws, which makes the whole job unreadable; only a missing or null pin gives none.
std::optional<long long> readPin(const Json& map) {
  const Json* v = present(map, "pin");
  if (!v) return std::nullopt;
  if (v->is_number_integer()) return v->get<long long>();
  if (v->is_string()) {
    if (auto n = num::parseInteger(v->get<std::string>())) return n;
  }
  throw TypeError("Feld \"pin\": ganze Zahl erwartet");
}

// The note is put together from two keys, and toJson splits it again. Without text in
// "deliveryNote" there is no note, even when "deliveryNoteFreetext" is filled.
std::optional<DeliveryNote> readDeliveryNote(const Json& map) {
  const std::string text = json::stringOr(map, "deliveryNote", "");
  if (text.empty()) return std::nullopt;
  return DeliveryNote::fromJson(json::decodeText(text),
                                json::stringOr(map, "deliveryNoteFreetext", ""));
}

// An unset value becomes an explicit null, so the key stays in the map. An empty string counts as
// set and is written as "".
Json opt(const std::optional<std::string>& v) {
  return v ? Json(*v) : Json(nullptr);
}
template <class T>
Json optNumber(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

}  // namespace

std::vector<Error> JobEntity::decodeErrors(const Json& list) {
  if (!list.is_array()) throw TypeError("Feld \"error\": Liste erwartet");
  std::vector<Error> out;
  for (const auto& e : list) {
    // The attempt covers both the type check and the decoding, so a map element and a damaged text
    // end up in the same handler. The second read there lies outside the try: when it throws too,
    // the exception ends the whole call and with it fromJson.
    try {
      if (!e.is_string()) throw TypeError("Fehler ist nicht als Text gespeichert");
      out.push_back(
          Error::fromEntity(ErrorEntity::fromJson(json::decodeText(e.get<std::string>()))));
    } catch (const std::exception& ex) {
      logger().e("Fehler eines Auftrags konnte nicht als Text gelesen werden: ", ex);
      out.push_back(Error::fromEntity(ErrorEntity::fromJson(json::requireObject(e))));
    }
  }
  return out;
}

// The order of the reads does not matter, but any reader that throws discards the whole job. The
// "error" list must be present, even if empty, because it goes through listAt without a check
// before.
JobEntity JobEntity::fromJson(const Json& map, std::optional<Status> status) {
  json::requireObject(map);
  JobEntity j;
  j.number = jobdoc::textForm(map, "number");
  j.customer = readCustomer(map);
  j.statusName = json::optString(map, "status");
  j.statusId = json::optString(map, "statusID");
  j.storage = json::stringOr(map, "storage", "");
  j.notes = json::stringOr(map, "notes", "");
  j.worker = json::optString(map, "worker");
  j.group = json::reqString(map, "group");
  j.manufacturer = json::reqString(map, "manufacturer");
  j.modell = json::reqString(map, "modell");
  j.color = json::stringOr(map, "color", "");
  j.imei = jobdoc::textForm(map, "imei");
  j.additions = json::stringOr(map, "additions", "");
  j.condition = json::stringOr(map, "condition", "");
  j.conditionNotes = json::stringOr(map, "conditionNotes", "");
  j.code = jobdoc::textForm(map, "code");
  j.error = decodeErrors(listAt(map, "error"));
  j.errorNotes = json::stringOr(map, "errorNotes", "");
  j.kva = json::boolOr(map, "kva", false);
  j.kvaFrom = json::stringOr(map, "kvaFrom", "");
  j.internalNotes = json::stringOr(map, "internalNotes", "");
  j.historie = nested::readList<JobHistorie>(map, "historie");
  // A job without a history keeps none instead of getting an empty list. The sort is stable, so
  // entries with the same datum keep their stored order: 3, 5a, 5b becomes 5a, 5b, 3.
  if (j.historie)
    std::stable_sort(j.historie->begin(), j.historie->end(),
                     [](const JobHistorie& a, const JobHistorie& b) { return a.datum > b.datum; });
  j.repairCost = json::stringOr(map, "repairCost", "");
  j.checklist = nested::readList<ChecklistItem>(map, "checklist");
  j.loanerID = json::stringOr(map, "loanerID", "");
  j.signedCreated = json::boolOr(map, "signedCreated", false);
  j.signedFinished = json::boolOr(map, "signedFinished", false);
  j.signatureIDCreated = json::stringOr(map, "signatureIDCreated", "");
  j.signatureIDFinished = json::stringOr(map, "signatureIDFinished", "");
  j.branchID = json::stringOr(map, "branchID", "");
  j.usedParts = readTextForms(map, "usedParts");
  j.storedParts = readTextForms(map, "storedParts");
  j.rabatt = readRabatt(map);
  j.returnCard = json::optString(map, "returnCard");
  j.externalAccess = json::boolOr(map, "externalAccess", false);
  j.pin = readPin(map);
  j.externalKvaId = json::optString(map, "externalKvaID");
  j.deliveryNote = readDeliveryNote(map);
  j.reference = json::optString(map, "reference");
  j.maintenanceID = json::optString(map, "maintenanceID");
  j.archived = json::boolOr(map, "archived", false);
  j.customerId = json::optString(map, "customerID");
  j.deviceID = json::optString(map, "deviceID");
  j.conditionID = json::optString(map, "conditionID");
  j.storagePlaceId = json::optString(map, "storagePlaceID");
  j.process = json::optString(map, "process");
  j.trackingNumber = json::optString(map, "trackingNumber");
  j.deliveryService = json::optString(map, "deliveryService");
  j.jobSum = json::optDouble(map, "jobSum");
  j.id = jobdoc::id(map);
  j.updatedAt = jobdoc::systemDate(map, "$updatedAt");
  j.createdAt = jobdoc::systemDate(map, "$createdAt");
  j.status = std::move(status);
  return j;
}

// The id, updatedAt, createdAt and kvaData are left out, so changing them on the entity has no
// effect on what is written. A new field has to be added here and in fromJson, or it is lost on
// the next full write.
Json JobEntity::toJson(const std::optional<Customer>& passedCustomer) const {
  Json j = Json::object();
  j["number"] = number;
  // Derived from number on each write and not read back by fromJson, so the two cannot drift apart
  // through this method.
  j["numberValue"] = json::numberValue(number);
  j["customer"] = passedCustomer
                      ? json::encodeText(passedCustomer->toEntity().toJson({.uploadJson = false}))
                      : customer;
  // The looked-up record wins over the name kept from the last read. With neither, the key holds
  // "" and not null, whereas "statusID" below comes from statusId alone and may be null.
  j["status"] = status ? status->name : statusName.value_or("");
  j["statusID"] = opt(statusId);
  j["storage"] = storage;
  j["notes"] = opt(checkIfEmpty(notes));
  j["worker"] = opt(worker);
  j["group"] = group;
  j["manufacturer"] = manufacturer;
  j["modell"] = modell;
  j["color"] = color;
  j["imei"] = imei;
  j["additions"] = additions;
  j["condition"] = condition;
  j["conditionNotes"] = opt(checkIfEmpty(conditionNotes));
  j["code"] = code;
  Json errors = Json::array();
  for (const auto& e : error) errors.push_back(e.toEntity().toJobText());
  j["error"] = std::move(errors);
  j["errorNotes"] = opt(checkIfEmpty(errorNotes));
  j["kva"] = kva;
  j["kvaFrom"] = kvaFrom;
  j["internalNotes"] = internalNotes;
  j["historie"] = nested::writeList(historie);
  j["repairCost"] = repairCost;
  j["checklist"] = nested::writeList(checklist);
  j["loanerID"] = loanerID;
  // Taken from the current store context at the time of writing; the entity has no field for it.
  j["storeID"] = StoreContext::storeId();
  j["signedCreated"] = signedCreated;
  j["signedFinished"] = signedFinished;
  j["signatureIDCreated"] = signatureIDCreated;
  j["signatureIDFinished"] = signatureIDFinished;
  j["branchID"] = opt(branchID);
  j["usedParts"] = usedParts;
  j["storedParts"] = storedParts;
  j["rabatt"] = optNumber(rabatt);
  // Here an empty text is written as null too, which opt would not do.
  j["returnCard"] = returnCard && !returnCard->empty() ? Json(*returnCard) : Json(nullptr);
  j["externalAccess"] = deliveryNote.has_value();
  j["pin"] = optNumber(pin);
  j["externalKvaID"] = opt(externalKvaId);
  // The note goes in as encoded text and its free text under its own key, the two parts
  // readDeliveryNote joins again. Without a note both keys are null.
  j["deliveryNote"] = deliveryNote ? Json(json::encodeText(deliveryNote->toJson())) : Json(nullptr);
  j["deliveryNoteFreetext"] =
      deliveryNote ? Json(deliveryNote->deliveryNoteFreetext) : Json(nullptr);
  j["reference"] = opt(reference);
  j["maintenanceID"] = opt(maintenanceID);
  j["archived"] = archived;
  j["customerID"] = opt(customerId);
  j["deviceID"] = opt(deviceID);
  j["conditionID"] = opt(conditionID);
  j["storagePlaceID"] = opt(storagePlaceId);
  j["process"] = opt(process);
  j["trackingNumber"] = opt(trackingNumber);
  j["deliveryService"] = opt(deliveryService);
  j["jobSum"] = optNumber(jobSum);
  return j;
}

}  // namespace korvanto
