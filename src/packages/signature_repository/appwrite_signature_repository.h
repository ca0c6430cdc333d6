/*
 * Declares the backend version of SignatureRepository, in which one client serves the database,
 * the realtime channel and the image storage. Requests and their answers travel through the
 * database, while the subscription is held here so that it can be ended without the caller's
 * handle.
 */
#pragma once
#include <memory>
#include <mutex>

#include "packages/signature_repository/signature_repo.h"
#include "platform/backend/backend.h"

namespace korvanto {

// Requests in the shop's database, images in the signature bucket.
class AppwriteSignatureRepository : public SignatureRepository {
 public:
  explicit AppwriteSignatureRepository(const std::shared_ptr<backend::BackendClient>& client)
      : client_(client), databases_(client), realtime_(client) {}

  JobToSign createRequest(const JobToSign& request) override;
  frame::StreamSubscription signature(
      long long padNumber, std::function<void(SignatureStreamElement)> listener,
      const std::optional<std::string>& jobToSignId = std::nullopt) override;
  std::vector<JobToSign> listJobsToSign() override;
  std::vector<JobToSign> listJobsToSign(long long padNumber) override;
  std::string uploadSignature(const std::string& imageBytes, const JobToSign& request) override;
  void confirmSignature(const JobToSign& request) override;
  // The defaults repeat those of the base class, because C++ takes default arguments from the
  // static type of the call, not from the override.
  void cancelRequest(const JobToSign& request, bool cancelSignatureSubscription = true,
                     bool deleteJobToSign = true) override;
  void cancelSubscription() override;

 private:
  // Kept beside the two services because uploadSignature builds its Storage from it on each call.
  std::shared_ptr<backend::BackendClient> client_;
  backend::Databases databases_;
  backend::Realtime realtime_;
  // Guards subscription_ only; it must not be held while a subscription is being cancelled.
  std::mutex subscriptionMutex_;
  frame::StreamSubscription subscription_;
};

}  // namespace korvanto
