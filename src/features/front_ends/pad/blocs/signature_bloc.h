#pragma once
// The signature pad: the queue of open requests addressed to this pad, the offers of
// its idle carousel, and the pad's answers (signature, lock code, refusal).
//
// The queue is keyed by request id: a changed request replaces its entry, an answered
// one leaves, and the pad's own answers coming back over the realtime channel are not
// queued again. Answers name the request they belong to by id; a request that has left
// the queue (withdrawn by its requester) is not answered.
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "packages/offer_repository/offer_repo.h"
#include "packages/signature_repository/signature_repo.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

enum class SignatureStatus { loading, loaded, confirmed, error };

// The pause after a signature is written, and how long the confirmation stays.
inline constexpr std::chrono::milliseconds kSignatureSettle{500};
inline constexpr std::chrono::milliseconds kSignatureConfirmation{5000};

// The failure text for an answer to a request that has left the queue.
inline constexpr const char* kSignatureWithdrawn = "Diese Anfrage wurde zurückgezogen";

struct SignatureState {
  SignatureStatus status = SignatureStatus::loaded;
  std::vector<Offer> offers;
  std::map<std::string, std::string> offerImages;
  std::vector<JobToSign> jobsToSign;
  long long keypadNumber = 1;
  std::optional<std::string> message;
  long long confirmation = 0;  // counts confirmations; the 5 s end names its own

  bool operator==(const SignatureState&) const = default;
};

struct SignatureLoadOffers {
  bool operator==(const SignatureLoadOffers&) const = default;
};
struct LoadJobsToSign {
  bool operator==(const LoadJobsToSign&) const = default;
};
struct SubscribeJobsToSign {
  bool operator==(const SubscribeJobsToSign&) const = default;
};
struct QueueJobToSign {
  JobToSign request;
  bool operator==(const QueueJobToSign&) const = default;
};
struct RemoveJobToSign {
  std::string id;
  bool operator==(const RemoveJobToSign&) const = default;
};
struct CancelSignatureRequest {
  std::string requestId;
  bool operator==(const CancelSignatureRequest&) const = default;
};
// png: the drawing, none when nothing was drawn.
struct ProcessSignatureRequest {
  std::string requestId;
  std::optional<std::string> png;
  bool operator==(const ProcessSignatureRequest&) const = default;
};
struct ProcessCodeRequest {
  std::string requestId;
  std::string code;
  bool operator==(const ProcessCodeRequest&) const = default;
};
// The written signature has settled: the request leaves and the confirmation shows.
struct FinishSignatureRequest {
  std::string requestId;
  bool operator==(const FinishSignatureRequest&) const = default;
};
// Ends the confirmation; with a number only that confirmation (the 5 s timer).
struct SkipAnimation {
  std::optional<long long> confirmation;
  bool operator==(const SkipAnimation&) const = default;
};
using SignatureEvent =
    std::variant<SignatureLoadOffers, LoadJobsToSign, SubscribeJobsToSign, QueueJobToSign,
                 RemoveJobToSign, CancelSignatureRequest, ProcessSignatureRequest,
                 ProcessCodeRequest, FinishSignatureRequest, SkipAnimation>;

// Whether the pad shows a request of that kind at all: a signature request needs its job.
bool padCanShow(const JobToSign& request);

class SignatureBloc : public Bloc<SignatureEvent, SignatureState> {
 public:
  SignatureBloc(std::shared_ptr<OfferRepository> offers,
                std::shared_ptr<SignatureRepository> signatures, long long keypadNumber,
                BlocOptions options = {});
  ~SignatureBloc() override { close(); }

 protected:
  void onEvent(const SignatureEvent& event) override;

 private:
  void fail(const std::string& message);
  void setStatus(SignatureStatus status);
  // The queued request with that id, or none (withdrawn).
  std::optional<JobToSign> queued(const std::string& id) const;
  void queue(const JobToSign& request);
  void answer(const ProcessSignatureRequest& e);
  void answer(const ProcessCodeRequest& e);

  std::shared_ptr<OfferRepository> offers_;
  std::shared_ptr<SignatureRepository> signatures_;
  // Requests this pad has answered or declined: their echoes are not queued again.
  std::set<std::string> done_;
};

// As the settings tile starts it: the offers, the listener, then the open requests
// (listed after the listener, so that nothing created in between is missed).
std::shared_ptr<SignatureBloc> startSignatureBloc(std::shared_ptr<OfferRepository> offers,
                                                  std::shared_ptr<SignatureRepository> signatures,
                                                  long long keypadNumber);

}  // namespace korvanto
