/*
 * Translates a signature request between its stored document and its fields. The job travels as
 * JSON text inside the document, and the type is spread over the two keys "code" and "created".
 */
#include "packages/signature_repository/entities/job_to_sign_entity.h"

#include "core/store_context.h"

namespace korvanto {
namespace {

Json textOrNull(const std::optional<std::string>& s) {
  return s ? Json(*s) : Json(nullptr);
}

}  // namespace

JobToSignEntity JobToSignEntity::fromJson(const Json& map) {
  json::requireObject(map);
  JobToSignEntity e;
  // A missing job text leaves the job empty, whereas a missing "$id" further down is an error.
  if (auto text = json::optString(map, "jobJson"))
    e.job = Job::fromEntity(JobEntity::fromJson(json::decodeText(*text)));
  e.customerName = json::optString(map, "customerName");
  e.keypadNumber = json::intOr(map, "signaturePad", 1);
  // "code" is looked at first and wins over "created". With neither key present the type is
  // jobCreated; "created" false without "code" gives jobArchived.
  if (json::boolOr(map, "code", false))
    e.type = SignatureType::codeRequest;
  else
    e.type =
        json::boolOr(map, "created", true) ? SignatureType::jobCreated : SignatureType::jobArchived;
  e.signatureId = json::optString(map, "signatureID");
  e.enteredCode = json::optString(map, "enteredCode");
  e.id = json::reqString(map, "$id");
  return e;
}

Json JobToSignEntity::toJson() const {
  Json j = Json::object();
  j["jobJson"] = job ? Json(json::encodeText(job->toEntity().toJson())) : Json(nullptr);
  j["customerName"] = textOrNull(customerName);
  j["signaturePad"] = keypadNumber;
  j["created"] =
      type == SignatureType::codeRequest ? Json(nullptr) : Json(type == SignatureType::jobCreated);
  j["code"] = type == SignatureType::codeRequest;
  j["signatureID"] = textOrNull(signatureId);
  j["enteredCode"] = textOrNull(enteredCode);
  // Taken from the current store context rather than from the request, and not read back by
  // fromJson.
  j["storeID"] = StoreContext::storeId();
  return j;
}

}  // namespace korvanto
