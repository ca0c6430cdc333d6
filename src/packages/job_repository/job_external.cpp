// Jobs from outside the shop: the kiosk's intake, the partner workshop's portal and
// the shop's answer to a partner's cost estimate.
#include <QByteArray>

#include <algorithm>

#include "core/json.h"
#include "core/logger.h"
#include "core/store_context.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/job_repository/models/document_values.h"

namespace korvanto {

namespace Query = backend::Query;

namespace {

const char* const kExtUnknownError = "Ein unbekannter Fehler ist aufgetreten";

// No status record is passed along, so the entity carries only the stored status name and id.
Job extReadJobText(const std::string& text) {
  return Job::fromEntity(JobEntity::fromJson(json::decodeText(text)));
}

// The answer of a synchronous execution as a map; anything else is an unknown failure.
Json extRunFunction(const backend::Functions& functions, const char* functionId, const Json& body) {
  // The function's own answer is JSON text inside "responseBody". Parsing runs without exceptions:
  // a missing or broken body gives a value that is not an object and ends in the same error as an
  // answer of the wrong type.
  Json execution = functions.createExecution(functionId, body.dump(), false);
  Json answer = Json::parse(execution.value("responseBody", std::string()), nullptr, false);
  if (!answer.is_object()) throw std::runtime_error(kExtUnknownError);
  return answer;
}

// A null "error" counts as none. Text is returned without quotes, while anything else is shown as
// JSON, so that an object like {"code":5} still reaches the message.
std::string extErrorText(const Json& answer, const std::string& fallback) {
  auto it = answer.find("error");
  if (it == answer.end() || it->is_null()) return fallback;
  return it->is_string() ? it->get<std::string>() : it->dump();
}

// A portal write is done only on "exitCode" 0.
void extRequireDone(const Json& answer) {
  // Only the integer 0 passes. A missing code, the text "0" and 0.0 are all failures, so an answer
  // of an unexpected shape is not taken for a completed write.
  auto it = answer.find("exitCode");
  if (it != answer.end() && it->is_number_integer() && it->get<long long>() == 0) return;
  throw std::runtime_error(extErrorText(answer, kExtUnknownError));
}

// The three values go with each portal call, since no session is kept between them here. Callers
// merge them with their own keys, which must not use these names.
Json extPortalCredentials(const std::string& storeNumber, const std::string& jobNumber,
                          const std::string& jobPin) {
  return Json{{"storeNumber", storeNumber}, {"jobNumber", jobNumber}, {"jobPin", jobPin}};
}

}  // namespace

// Works in two calls to the shop data service: the first stores the signature and yields the file
// id, the second files the job that refers to it. The result is built from the local customer and
// job, completed with the few values the second answer returns. Both calls name the store by the
// parameter, not by the store context.
ExternalJobResult AppwriteJobRepository::createExternalJob(
    const Store& store, const std::optional<Branch>& branch, const Status& status,
    const Device& device, const std::vector<Error>& faults, const std::optional<Customer>& customer,
    const std::string& signaturePng, const ExternalJobForm& form) {
  // Guests may not write the signatures bucket: the shop data service stores the file.
  const Json uploaded = frame::callFunction(
      functions_, ids::shopDataService,
      Json{{"storeID", store.id},
           {"action", "uploadSignature"},
           {"signature", QByteArray::fromStdString(signaturePng).toBase64().toStdString()}});
  // The job is filed as signed, so without a file id the method stops before any job is sent.
  auto file = uploaded.find("fileID");
  if (file == uploaded.end() || !file->is_string())
    throw std::runtime_error("Die Unterschrift konnte nicht gespeichert werden");
  const std::string signatureId = file->get<std::string>();

  // The customer as typed; a matched one is named by its id, and the service takes the
  // stored record only when the typed names and postcode are its own.
  Customer sent = Customer::empty();
  // A matched customer contributes only the id here. For a new one the id stays empty and
  // "customerExists" below is false.
  if (customer) sent.id = customer->id;
  sent.anrede = form.anrede;
  sent.firstName = form.firstName;
  sent.lastName = form.lastName;
  sent.street = form.street;
  sent.plz = form.plz;
  sent.city = form.city;
  sent.email = form.email;
  sent.telephone = form.telephone;
  sent.category = "Kunde";

  Job job;
  job.customer = json::encodeText(sent.toEntity().toJson({.uploadJson = false}));
  // JobEntity::toJson takes the status name from the record but "statusID" from statusId, so the
  // record alone is not enough.
  job.status = status;
  job.statusName = status.name;
  job.statusId = status.id;
  job.group = device.group;
  job.manufacturer = device.manufacturer;
  job.modell = device.modell;
  job.deviceID = device.id;
  job.imei = form.imei;
  job.notes = form.notes;
  job.additions = form.additions;
  job.code = form.code;
  job.reference = form.reference;
  job.repairCost = form.repairCost;
  job.errorNotes = form.errorNotes;
  job.error = faults;
  job.signedCreated = true;
  job.signatureIDCreated = signatureId;
  if (branch) job.branchID = branch->id;
  // toJson writes neither date, so these serve only the returned job. createdAt is replaced by the
  // service's date when one can be read; updatedAt keeps the local time.
  job.createdAt = DateTime::now();
  job.updatedAt = job.createdAt;

  const Json body{{"storeID", store.id},
                  {"uploadJob", true},
                  {"customerExists", customer.has_value()},
                  {"customer", job.customer},
                  {"job", json::encodeText(job.toEntity().toJson(sent))}};
  const Json answer = frame::callFunction(functions_, ids::shopDataService, body);
  auto stored = answer.find("newJob");
  if (stored == answer.end() || !stored->is_string())
    throw std::runtime_error("Der Auftrag konnte nicht angelegt werden");
  // The answer names the job's number and date and the customer's number, no more.
  const Json filed = Json::parse(stored->get<std::string>(), nullptr, false);
  // The number must be text: "1042" is accepted, a JSON number 1042 is not. Unlike the date and
  // the customer's number below, it is required, because the caller could not name the filed job
  // without it.
  if (!filed.is_object() || !filed.contains("number") || !filed["number"].is_string())
    throw std::runtime_error("Der Auftrag konnte nicht angelegt werden");
  job.number = filed["number"].get<std::string>();
  // A missing or unreadable date is tolerated, since the job has its number by this point and an
  // exception would report a filed job as failed.
  if (auto created = filed.find("$createdAt"); created != filed.end() && created->is_string()) {
    try {
      job.createdAt = DateTime::parse(created->get<std::string>());
    } catch (const std::exception&) {
      // the local time stays
    }
  }
  // The customer is JSON text within the "newJob" text, so it takes a parse of its own. An "owner"
  // text of {"number":"K7"} gives K7; if it is missing or malformed, the customer is returned
  // without a new number.
  if (auto owner = filed.find("customer"); owner != filed.end() && owner->is_string()) {
    const Json number = Json::parse(owner->get<std::string>(), nullptr, false);
    if (number.is_object() && number.contains("number") && number["number"].is_string())
      sent.number = number["number"].get<std::string>();
  }
  // Encoded a second time because the first text was made before the customer's number was known.
  // This keeps the returned job and customer in agreement.
  job.customer = json::encodeText(sent.toEntity().toJson({.uploadJson = false}));
  return ExternalJobResult{sent, job};
}

// Searches in the current store of the store context, unlike createExternalJob, which is given its
// store. An answer without a customer object and a customer without an id end in the same message.
RegularCustomerMatch AppwriteJobRepository::matchRegularCustomerJob(const std::string& numberName,
                                                                    const std::string& imeiSN) {
  const Json answer = frame::callFunction(functions_, ids::shopDataService,
                                          Json{{"storeID", StoreContext::storeId()},
                                               {"action", "matchRegularCustomer"},
                                               {"numberName", numberName},
                                               {"imeiSN", imeiSN}});
  auto customer = answer.find("customer");
  if (customer == answer.end() || !customer->is_object())
    throw std::runtime_error("Es wurde kein passender Kunde gefunden");
  // The answer names the customer and nothing more of him: the id, and the name as typed
  // when the name was what matched.
  Customer found = Customer::empty();
  found.id = json::stringOr(*customer, "$id", "");
  found.lastName = json::stringOr(*customer, "lastName", "");
  // The id is what makes the match usable: handed on to createExternalJob, a customer without one
  // would be announced as existing but with an empty id.
  if (found.id.empty()) throw std::runtime_error("Es wurde kein passender Kunde gefunden");
  RegularCustomerMatch match{found, std::nullopt};
  // The device is optional, and its absence leaves the match valid.
  if (auto device = answer.find("deviceId"); device != answer.end() && device->is_string())
    match.deviceId = device->get<std::string>();
  return match;
}

// Reads through the same function that updateThirdPartyJob writes with; "uploadJob" tells the two
// apart. Success is judged by the presence of the "job" text, not by "exitCode".
ThirdPartyJobData AppwriteJobRepository::getThirdPartyJobByNumber(const std::string& storeNumber,
                                                                  const std::string& jobNumber,
                                                                  const std::string& jobPin) {
  Json body{{"uploadJob", false}};
  body.update(extPortalCredentials(storeNumber, jobNumber, jobPin));
  const Json answer = extRunFunction(functions_, ids::partnerJobsFunction, body);
  auto job = answer.find("job");
  // The function's own error text is preferred; the fixed sentence appears only when it gave none.
  if (job == answer.end() || !job->is_string())
    throw std::runtime_error(extErrorText(answer, "Auftrag konnte nicht gefunden werden"));

  ThirdPartyJobData data{extReadJobText(job->get<std::string>()), {}, {}};
  // Starting from an empty list means that an answer without status text yields a job with no
  // statuses to offer. Text that is present but broken is a different case: the parse then leaves
  // no array, and the check below throws.
  Json statuses = Json::array();
  if (auto list = answer.find("status"); list != answer.end() && list->is_string())
    statuses = Json::parse(list->get<std::string>(), nullptr, false);
  if (!statuses.is_array()) throw TypeError("Die Statusliste des Auftrags ist ungültig");
  for (const auto& s : statuses)
    data.statuses.push_back(Status::fromEntity(StatusEntity::fromJson(s)));
  // Unlike the statuses, this is a real array, whose elements may be encoded texts or maps. Their
  // order is kept as received. A missing list leaves kvaList empty, but one unreadable element
  // fails the whole call.
  if (auto list = answer.find("kvaList"); list != answer.end() && list->is_array())
    for (const auto& text : *list)
      data.kvaList.push_back(ExternalKVA::fromJson(json::decodeTextOrMap(text)));
  return data;
}

void AppwriteJobRepository::updateThirdPartyJob(const std::string& storeNumber,
                                                const std::string& jobNumber,
                                                const std::string& jobPin, const Job& job) {
  // The job is named twice, by the number in the credentials and by its id. Nothing comes back but
  // success or an exception, so the caller's job keeps the updatedAt it had.
  Json body = extPortalCredentials(storeNumber, jobNumber, jobPin);
  body["uploadJob"] = true;
  body["jobID"] = job.id;
  body["job"] = json::encodeText(job.toEntity().toJson());
  extRequireDone(extRunFunction(functions_, ids::partnerJobsFunction, body));
}

void AppwriteJobRepository::createThirdPartyKva(const std::string& storeNumber,
                                                const std::string& jobNumber,
                                                const std::string& jobPin, const Job& job,
                                                const ExternalKVA& kva) {
  // "createKva" selects the operation here, and "uploadJob" is not sent at all. As with the job
  // update, only exit code 0 counts as done.
  Json body{{"createKva", true}};
  body.update(extPortalCredentials(storeNumber, jobNumber, jobPin));
  body["jobID"] = job.id;
  body["kvaString"] = json::encodeText(kva.toJson(true));
  extRequireDone(extRunFunction(functions_, ids::partnerJobsFunction, body));
}

// An answer is given once: a second one would overwrite what the partner was told.
Job AppwriteJobRepository::changeThirdPartyKvaStatus(const Job& job, const ExternalKVA& kva,
                                                     bool accepted, const Store& store) {
  // The checks run against a fresh read, because the estimate in the caller's hands may have been
  // loaded before someone else answered it.
  const auto stored = ExternalKVA::fromJson(
      databases_.getDocument(StoreContext::databaseId(), ids::partnerEstimates, kva.id));
  // Without this check an estimate of another job could be answered while the link of the job
  // passed in is cleared.
  if (stored.jobID != job.id)
    throw std::runtime_error("Der Kostenvoranschlag gehört nicht zu diesem Auftrag");
  if (stored.accepted) throw std::runtime_error("Der Kostenvoranschlag wurde bereits beantwortet");

  // Sends only the answer, so differences between the caller's copy of the estimate and the stored
  // one are not written back.
  databases_.updateDocument(StoreContext::databaseId(), ids::partnerEstimates, kva.id,
                            Json{{"accepted", accepted}});
  // The editor goes on from the job as now stored: its next save is based on this one.
  const Json written = databases_.updateDocument(StoreContext::databaseId(), ids::jobs, job.id,
                                                 Json{{"externalKvaID", nullptr}});
  Job answered = job.copyWith({.externalKvaId = clear});
  // The write that cleared the link also changed the stored date. With the old date, the next
  // updateJob would take the job for changed elsewhere and throw JobChangedMeanwhile.
  answered.updatedAt = jobdoc::systemDate(written, "$updatedAt");
  if (!mail.sendThirdPartyKVAEmail)
    throw std::runtime_error(
        "Für die Rückmeldung zum Kostenvoranschlag ist kein E-Mail Versand eingerichtet");
  // kva still holds the state the caller loaded, so the mail is given a copy with the answer set.
  // The address comes from the estimate itself.
  mail.sendThirdPartyKVAEmail(kva.copyWith(accepted), job, kva.email, store, store.customSMTP);
  return answered;
}

// Looks at the highest version only. With version 3 answered and version 2 still open the result
// is none, since a newer estimate replaces the older one.
std::optional<ExternalKVA> AppwriteJobRepository::getMostRecentUndecidedThirdPartyKva(
    const std::string& jobId) {
  auto list = databases_.listDocuments(StoreContext::databaseId(), ids::partnerEstimates,
                                       {Query::equal("jobID", jobId), Query::orderDesc("version")});
  if (list.documents.empty()) return std::nullopt;
  const Json& newest = list.documents.front();
  // False is an answer as well, namely a refusal. Only a missing or null "accepted" means
  // undecided, so testing the value for truth here would offer refused estimates again.
  if (auto accepted = newest.find("accepted"); accepted != newest.end() && !accepted->is_null())
    return std::nullopt;
  return ExternalKVA::fromJson(newest);
}

}  // namespace korvanto
