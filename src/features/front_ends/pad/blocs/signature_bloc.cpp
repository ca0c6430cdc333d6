/*
 * Keeps the pad's queue of open requests in step with a listing, realtime messages and the pad's
 * own answers. The listener only adds events, so changes to the queue run through onEvent, where
 * handlers copy the state, alter the copy and emit it. An answer looks its request up by id,
 * writes it through the repository and then notes the id in done_, which queue() and the listing
 * consult before taking a request in. Exceptions from the repositories become the error status
 * with their text.
 */
#include "features/front_ends/pad/blocs/signature_bloc.h"

#include <algorithm>

#include "core/logger.h"

namespace korvanto {
namespace {

// An id of "na", sent when nothing was drawn, also counts as answered: the test is for presence,
// not content.
bool answered(const JobToSign& request) {
  return request.signatureId.has_value() || request.enteredCode.has_value();
}

}  // namespace

// Requests are found and removed by id, so one without an id could not be told apart. A code
// request may come without a job.
bool padCanShow(const JobToSign& request) {
  if (request.id.empty()) return false;
  return request.type == SignatureType::codeRequest || request.job.has_value();
}

SignatureBloc::SignatureBloc(std::shared_ptr<OfferRepository> offers,
                             std::shared_ptr<SignatureRepository> signatures,
                             long long keypadNumber, BlocOptions options)
    : Bloc(SignatureState{.keypadNumber = keypadNumber}, options),
      offers_(std::move(offers)),
      signatures_(std::move(signatures)) {}

void SignatureBloc::setStatus(SignatureStatus status) {
  auto s = state();
  s.status = status;
  emit(s);
}

// Queue and offers stay as they are, so a request whose answer could not be sent is still there to
// be answered again.
void SignatureBloc::fail(const std::string& message) {
  auto s = state();
  s.status = SignatureStatus::error;
  s.message = message;
  emit(s);
}

std::optional<JobToSign> SignatureBloc::queued(const std::string& id) const {
  const auto s = state();
  for (const auto& r : s.jobsToSign)
    if (r.id == id) return r;
  return std::nullopt;
}

// Brings one incoming request into the queue: it is dropped, replaces the entry with its id in
// place, or goes to the end.
void SignatureBloc::queue(const JobToSign& request) {
  auto s = state();
  auto& list = s.jobsToSign;
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const JobToSign& r) { return r.id == request.id; });
  // Dropping also removes an entry already queued, for example when an update shows it answered or
  // addressed to another keypad number.
  const bool drop = answered(request) || done_.count(request.id) > 0 ||
                    request.keypadNumber != s.keypadNumber || !padCanShow(request);
  if (drop) {
    if (it == list.end()) return;
    list.erase(it);
  } else if (it != list.end()) {
    *it = request;
  } else {
    list.push_back(request);
  }
  // A request arriving during the confirmation must not cut it short; loading and error both turn
  // into loaded.
  s.status = s.status == SignatureStatus::confirmed ? s.status : SignatureStatus::loaded;
  emit(s);
}

void SignatureBloc::onEvent(const SignatureEvent& event) {
  std::visit(
      overloaded{
          [this](const SignatureLoadOffers&) {
            setStatus(SignatureStatus::loading);
            try {
              auto page = offers_->listOffers(0, true);
              auto images = offers_->loadOfferImages(page.items);
              // Read after both repository calls, so the copy includes what changed since loading
              // began. If the pictures fail, the earlier offers stay too.
              auto s = state();
              s.status = SignatureStatus::loaded;
              s.offers = std::move(page.items);
              s.offerImages = std::move(images);
              emit(s);
            } catch (const std::exception& e) {
              logger().e("Fehler beim Laden der Angebote ", e);
              fail(e.what());
            }
          },
          [this](const LoadJobsToSign&) {
            setStatus(SignatureStatus::loading);
            try {
              const auto listed = signatures_->listJobsToSign(state().keypadNumber);
              // The listing first, then what the listener queued meanwhile.
              auto s = state();
              std::vector<JobToSign> merged;
              for (const auto& r : listed)
                if (!answered(r) && !done_.count(r.id) && padCanShow(r) &&
                    r.keypadNumber == s.keypadNumber)
                  merged.push_back(r);
              // With A and B listed and B and C queued, the result is A, B, C, with B as listed.
              // The queued entries passed the same checks in queue().
              for (const auto& r : s.jobsToSign)
                if (std::none_of(merged.begin(), merged.end(),
                                 [&](const JobToSign& m) { return m.id == r.id; }))
                  merged.push_back(r);
              s.jobsToSign = std::move(merged);
              s.status = SignatureStatus::loaded;
              emit(s);
            } catch (const std::exception& e) {
              logger().e("Fehler beim Laden der Signaturanfragen ", e);
              fail(e.what());
            }
          },
          [this](const SubscribeJobsToSign&) {
            try {
              auto subscription = signatures_->signature(
                  state().keypadNumber, [this](SignatureStreamElement element) {
                    if (auto* id = std::get_if<std::string>(&element))
                      add(RemoveJobToSign{*id});
                    else if (auto* request = std::get_if<JobToSign>(&element))
                      add(QueueJobToSign{*request});
                  });
              // Both closures hold what they cancel by value, not through this.
              addSubscription([subscription]() mutable { subscription.cancel(); });
              addSubscription([signatures = signatures_] { signatures->cancelSubscription(); });
            } catch (const std::exception& e) {
              logger().e("Fehler beim Abonnieren der Signaturanfragen ", e);
              fail(e.what());
            }
          },
          [this](const QueueJobToSign& e) { queue(e.request); },
          [this](const RemoveJobToSign& e) {
            auto s = state();
            const auto before = s.jobsToSign.size();
            std::erase_if(s.jobsToSign, [&](const JobToSign& r) { return r.id == e.id; });
            // An unknown id changes nothing and emits nothing, so removing the same request twice
            // does no harm.
            if (s.jobsToSign.size() != before) emit(s);
          },
          [this](const CancelSignatureRequest& e) {
            const auto request = queued(e.requestId);
            if (!request) return fail(kSignatureWithdrawn);
            setStatus(SignatureStatus::loading);
            try {
              signatures_->cancelRequest(*request, false, true);
              // Noted only after the refusal went through; a failed one leaves the request queued
              // and open to another try.
              done_.insert(request->id);
              auto s = state();
              std::erase_if(s.jobsToSign, [&](const JobToSign& r) { return r.id == request->id; });
              s.status = SignatureStatus::loaded;
              emit(s);
            } catch (const std::exception& ex) {
              logger().e("Fehler beim Ablehnen einer Signaturanfrage ", ex);
              fail(ex.what());
            }
          },
          [this](const ProcessSignatureRequest& e) { answer(e); },
          [this](const ProcessCodeRequest& e) { answer(e); },
          [this](const FinishSignatureRequest& e) {
            auto s = state();
            std::erase_if(s.jobsToSign, [&](const JobToSign& r) { return r.id == e.requestId; });
            s.status = SignatureStatus::confirmed;
            // Raised before the timer is set, so that the timer carries the number of this very
            // confirmation.
            s.confirmation += 1;
            emit(s);
            addAfter(kSignatureConfirmation, SkipAnimation{s.confirmation});
          },
          [this](const SkipAnimation& e) {
            // An old timer must not end a newer confirmation: if number 1 was skipped by hand and
            // number 2 is showing, the timer for 1 arrives, differs from 2 and is ignored.
            if (e.confirmation && *e.confirmation != state().confirmation) return;
            // The number can still match after a skip by hand. Without this check the late timer
            // would overwrite a loading or error status with loaded.
            if (e.confirmation && state().status != SignatureStatus::confirmed) return;
            setStatus(SignatureStatus::loaded);
          },
      },
      event);
}

void SignatureBloc::answer(const ProcessSignatureRequest& e) {
  const auto request = queued(e.requestId);
  if (!request || request->type == SignatureType::codeRequest) return fail(kSignatureWithdrawn);
  setStatus(SignatureStatus::loading);
  try {
    // Confirmed without an upload when there is no drawing or an empty one.
    std::string signatureId = "na";
    // The upload comes first because the confirmation needs the id it returns.
    if (e.png && !e.png->empty()) signatureId = signatures_->uploadSignature(*e.png, *request);
    signatures_->confirmSignature(request->copyWith({.signatureId = signatureId}));
    done_.insert(request->id);
    // The request stays queued during the pause. If its echo removes it earlier, the finishing
    // event finds nothing to erase and still shows the confirmation.
    addAfter(kSignatureSettle, FinishSignatureRequest{request->id});
  } catch (const std::exception& ex) {
    logger().e("Fehler beim Senden einer Unterschrift ", ex);
    fail(ex.what());
  }
}

void SignatureBloc::answer(const ProcessCodeRequest& e) {
  const auto request = queued(e.requestId);
  if (!request || request->type != SignatureType::codeRequest) return fail(kSignatureWithdrawn);
  setStatus(SignatureStatus::loading);
  try {
    signatures_->confirmSignature(request->copyWith({.enteredCode = e.code}));
    done_.insert(request->id);
    auto s = state();
    // Unlike a signature, a code leaves the queue at once, with no pause and no confirmation.
    std::erase_if(s.jobsToSign, [&](const JobToSign& r) { return r.id == request->id; });
    s.status = SignatureStatus::loaded;
    emit(s);
  } catch (const std::exception& ex) {
    logger().e("Fehler beim Senden eines Sperrcodes ", ex);
    fail(ex.what());
  }
}

std::shared_ptr<SignatureBloc> startSignatureBloc(std::shared_ptr<OfferRepository> offers,
                                                  std::shared_ptr<SignatureRepository> signatures,
                                                  long long keypadNumber) {
  auto bloc =
      std::make_shared<SignatureBloc>(std::move(offers), std::move(signatures), keypadNumber);
  // The order matters: a request the listener queues before the listing is merged is kept by that
  // merge.
  bloc->add(SignatureLoadOffers{});
  bloc->add(SubscribeJobsToSign{});
  bloc->add(LoadJobsToSign{});
  return bloc;
}

}  // namespace korvanto
