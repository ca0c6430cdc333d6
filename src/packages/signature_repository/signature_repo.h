#pragma once
// Signature requests between the job editor and a signature pad, and the signature
// images the pad uploads.
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "packages/repository_frame/repository_frame.h"
#include "packages/signature_repository/models/job_to_sign.h"

namespace korvanto {

// One message of a request stream: nothing (another pad's request, or a payload that
// cannot be read), the request's id (it was deleted), or the request itself.
using SignatureStreamElement = std::variant<std::monostate, std::string, JobToSign>;

class SignatureRepository {
 public:
  virtual ~SignatureRepository() = default;
  // The request as stored, with the id the backend gave.
  virtual JobToSign createRequest(const JobToSign& request) = 0;
  // The requests for one pad; with jobToSignId only that request's events. The
  // repository keeps the subscription (for cancelSubscription and cancelRequest); the
  // returned handle shares it. Runs on the backend's dispatcher thread.
  virtual frame::StreamSubscription signature(
      long long padNumber, std::function<void(SignatureStreamElement)> listener,
      const std::optional<std::string>& jobToSignId = std::nullopt) = 0;
  // Up to 100 requests of the shop, for every pad.
  virtual std::vector<JobToSign> listJobsToSign() = 0;
  // Every open request of one pad (a request without pad number is for pad 1), read
  // page by page; requests that cannot be read are left out.
  virtual std::vector<JobToSign> listJobsToSign(long long padNumber) = 0;
  // The id of the new file; the request must carry its job.
  virtual std::string uploadSignature(const std::string& imageBytes, const JobToSign& request) = 0;
  // Writes only the answer: "signatureID" and "enteredCode".
  virtual void confirmSignature(const JobToSign& request) = 0;
  virtual void cancelRequest(const JobToSign& request, bool cancelSignatureSubscription = true,
                             bool deleteJobToSign = true) = 0;
  virtual void cancelSubscription() = 0;
};

// The longest job text a request may carry; a longer one is not read.
inline constexpr std::size_t kSignatureJobTextLimit = 256 * 1024;

// "A_B_<store>_<job>_created.jpg": customer name (blanks as "_") or else the job's
// number, store id, job id, and "created" or "archived".
std::string signatureFileName(const JobToSign& request, const std::string& storeId);

}  // namespace korvanto
