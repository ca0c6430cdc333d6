/*
 * Stores signature requests as documents in the shop's database, passes their realtime events to a
 * listener and uploads the signature images. Documents coming back from the backend pass through
 * readSignatureRequest, which bounds their texts before they are decoded. An upload only returns a
 * file id; the caller puts it into the request and confirmSignature writes it to the document. The
 * latest subscription is shared state under a mutex, so that it can be cancelled from another
 * thread.
 */
#include "packages/signature_repository/appwrite_signature_repository.h"

#include <algorithm>

#include "core/logger.h"
#include "core/store_context.h"

namespace korvanto {

namespace Query = backend::Query;

namespace {

// Another installation wrote the document: its job text is read only within bounds.
JobToSign readSignatureRequest(const Json& document) {
  // The sizes, counted in bytes, are checked before fromJson because that call decodes the nested
  // job text. A document that is no object skips the checks and is refused by fromJson itself.
  if (document.is_object()) {
    auto text = document.find("jobJson");
    if (text != document.end() && text->is_string() &&
        text->get_ref<const std::string&>().size() > kSignatureJobTextLimit)
      throw std::runtime_error("Der Auftrag der Signaturanfrage ist zu groß");
    auto name = document.find("customerName");
    if (name != document.end() && name->is_string() &&
        name->get_ref<const std::string&>().size() > 1000)
      throw std::runtime_error("Der Kundenname der Signaturanfrage ist zu lang");
  }
  return JobToSign::fromEntity(JobToSignEntity::fromJson(document));
}

// Stops an update or delete of a request that createRequest has not returned yet, since such a
// request has no document to address.
const std::string& storedRequestId(const JobToSign& request) {
  if (request.id.empty())
    throw std::runtime_error("Die Signaturanfrage wurde noch nicht gespeichert");
  return request.id;
}

}  // namespace

// Without a customer name, job number "1042", store "s1" and job id "j7" give
// "1042_s1_j7_created.jpg" for a jobCreated request. Only blanks in the customer name are
// replaced; other characters stay as they are.
std::string signatureFileName(const JobToSign& request, const std::string& storeId) {
  if (!request.job) throw std::runtime_error("Die Signaturanfrage enthält keinen Auftrag");
  std::string name;
  if (request.customerName) {
    name = *request.customerName;
    std::replace(name.begin(), name.end(), ' ', '_');
  } else {
    name = request.job->number;
  }
  return name + "_" + storeId + "_" + request.job->id + "_" +
         (request.type == SignatureType::jobCreated ? "created" : "archived") + ".jpg";
}

JobToSign AppwriteSignatureRepository::createRequest(const JobToSign& request) {
  // The result is built from the backend's answer, so it carries the new id, while the request
  // passed in stays unchanged.
  return readSignatureRequest(databases_.createDocument(
      StoreContext::databaseId(), ids::signatureRequests, "unique()", request.toEntity().toJson()));
}

frame::StreamSubscription AppwriteSignatureRepository::signature(
    long long padNumber, std::function<void(SignatureStreamElement)> listener,
    const std::optional<std::string>& jobToSignId) {
  std::string channel =
      frame::collectionChannel(StoreContext::databaseId(), ids::signatureRequests);
  // Appending the document id narrows the channel from the whole collection to this one request.
  if (jobToSignId) channel += "." + *jobToSignId;
  frame::StreamSubscription subscription(realtime_.subscribe(
      {channel}, [padNumber, listener = std::move(listener)](const backend::RealtimeMessage& m) {
        // Starts as std::monostate and keeps that value when the request is for another pad or
        // cannot be read, so the listener is called for each message and must expect the empty
        // case.
        SignatureStreamElement element;
        try {
          auto request = readSignatureRequest(m.payload);
          if (request.keypadNumber == padNumber) {
            // The kind of change is recognised by the event names, not by the payload. A deletion
            // still needs a readable payload, because the pad number and the id are taken from it.
            const bool deleted = std::any_of(
                m.events.begin(), m.events.end(),
                [](const std::string& e) { return e.find("delete") != std::string::npos; });
            if (deleted)
              element = request.id;
            else
              element = std::move(request);
          }
        } catch (const std::exception& e) {
          logger().e("Signaturanfrage konnte nicht gelesen werden: ", e);
        }
        // Stands outside the try block, so an exception from the listener is not logged as an
        // unreadable request.
        listener(std::move(element));
      }));
  // The lock covers only the member, which cancelSubscription may swap out at the same time. A
  // later call replaces the kept handle, so cancelSubscription acts on the latest one.
  std::lock_guard lock(subscriptionMutex_);
  subscription_ = subscription;
  return subscription;
}

std::vector<JobToSign> AppwriteSignatureRepository::listJobsToSign() {
  auto list = databases_.listDocuments(StoreContext::databaseId(), ids::signatureRequests,
                                       {Query::limit(frame::kFullListPage)});
  std::vector<JobToSign> out;
  out.reserve(list.documents.size());
  // One unreadable document makes this whole call throw, unlike the overload for one pad.
  for (const auto& d : list.documents) out.push_back(readSignatureRequest(d));
  return out;
}

std::vector<JobToSign> AppwriteSignatureRepository::listJobsToSign(long long padNumber) {
  std::vector<std::string> filters{Query::equal("signaturePad", padNumber)};
  // Matches JobToSignEntity::fromJson, which reads a missing pad number as 1; without the null
  // test those requests would appear for no pad.
  if (padNumber == 1)
    filters = {Query::or_({Query::equal("signaturePad", padNumber), Query::isNull("signaturePad")})};
  std::vector<JobToSign> out;
  for (const auto& d : frame::listAllDocuments(databases_, StoreContext::databaseId(),
                                               ids::signatureRequests, filters,
                                               frame::StopRule::untilShortPage)) {
    // Caught per document, so that one unreadable request does not hide the others from the pad.
    try {
      out.push_back(readSignatureRequest(d));
    } catch (const std::exception& e) {
      logger().e("Signaturanfrage konnte nicht gelesen werden: ", e);
    }
  }
  return out;
}

std::string AppwriteSignatureRepository::uploadSignature(const std::string& imageBytes,
                                                         const JobToSign& request) {
  // Built before the upload, so a request without a job throws while nothing has been stored yet.
  const std::string name = signatureFileName(request, StoreContext::storeId());
  auto file =
      backend::Storage(client_).createFile(ids::signatureImages, "unique()", name, imageBytes);
  return file.at("$id").get<std::string>();
}

void AppwriteSignatureRepository::confirmSignature(const JobToSign& request) {
  // Going through the entity gives both answer fields their stored form; one that is absent is
  // written as null. The job text and the pad number are not sent and stay as stored.
  const auto answer = request.toEntity().toJson();
  databases_.updateDocument(
      StoreContext::databaseId(), ids::signatureRequests, storedRequestId(request),
      Json{{"signatureID", answer.at("signatureID")}, {"enteredCode", answer.at("enteredCode")}});
}

void AppwriteSignatureRepository::cancelRequest(const JobToSign& request,
                                                bool cancelSignatureSubscription,
                                                bool deleteJobToSign) {
  // The subscription is closed before the delete, so the listener is not told of a deletion made
  // here. With an empty id the delete throws, but the subscription is already cancelled by then.
  if (cancelSignatureSubscription) cancelSubscription();
  if (deleteJobToSign)
    databases_.deleteDocument(StoreContext::databaseId(), ids::signatureRequests,
                              storedRequestId(request));
}

void AppwriteSignatureRepository::cancelSubscription() {
  frame::StreamSubscription kept;
  {
    std::lock_guard lock(subscriptionMutex_);
    // Leaves an empty handle in the member, so a second call does not find the same subscription
    // again.
    std::swap(kept, subscription_);
  }
  kept.cancel();  // outside the lock: closing waits for a running callback
}

}  // namespace korvanto
