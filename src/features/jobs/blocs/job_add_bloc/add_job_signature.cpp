// The editor's side of the signature pad: signature and lock-code requests, and the
// listeners that turn the pad's answers into events.
#include <chrono>

#include "core/cache.h"
#include "core/logger.h"
#include "features/jobs/blocs/job_add_bloc/add_job_bloc.h"
#include "features/jobs/blocs/job_add_bloc/add_job_requests.h"

namespace korvanto {

namespace add_job_pad {

constexpr std::chrono::milliseconds kCodeWithdrawDelay{1000};

// The pad this installation talks to, read afresh for every request.
long long padNumber() {
  return cache().get<long long>("keypadNumber").value_or(1);
}

}  // namespace add_job_pad

void AddJobBloc::withdraw(OpenRequest& request, bool deleteDocument, const char* failureText) {
  request.subscription.cancel();
  if (!deleteDocument) return;
  try {
    // The editor's own handle is cancelled above; the repository's kept subscription may
    // belong to the other open request and stays.
    repos_.signature->cancelRequest(request.stored, false, true);
  } catch (const std::exception& ex) {
    logger().e(failureText, ex);
  }
}

void AddJobBloc::withdrawOpenRequests() {
  for (auto slot : {&Requests::signature, &Requests::code})
    if (auto open = requests_->take(slot))
      withdraw(*open, true, "Unterschrift Anfrage konnte nicht zurückgenommen werden ");
}

void AddJobBloc::requestSignature(const RequestSignature& e) {
  emit(state().copyWith({.status = AddJobStatus::loading}));
  if (auto previous = requests_->take(&Requests::signature))
    withdraw(*previous, true,
             "Fehler beim Abbrechen einer vorrausgegangenen Unterschriftsanfrage ");
  try {
    const long long pad = add_job_pad::padNumber();
    const std::optional<Customer> customer = e.customer ? e.customer : state().customer;
    OpenRequest open;
    open.stored =
        repos_.signature->createRequest(packageJobForSigning(e.job, customer, pad, e.type));
    open.job = e.job;
    open.type = e.type;
    open.customer = e.customer;
    open.store = e.store;
    open.userName = e.userName;
    open.overrideLoaner = e.overrideLoaner;
    try {
      // Runs on the dispatcher thread: only queues.
      open.subscription = repos_.signature->signature(
          pad,
          [this, answered = open.answered, id = open.stored.id, type = e.type,
           customer = e.customer, store = e.store, userName = e.userName,
           overrideLoaner = e.overrideLoaner](SignatureStreamElement element) {
            logger().t("update signature");
            if (std::holds_alternative<std::monostate>(element)) return;
            if (answered->exchange(true)) return;
            if (std::holds_alternative<std::string>(element)) {
              add(CancelSignature{.requestId = id});
              return;
            }
            add(ProcessSignature{.jobToSign = std::get<JobToSign>(std::move(element)),
                                 .type = type,
                                 .customer = customer,
                                 .store = store,
                                 .userName = userName,
                                 .overrideLoaner = overrideLoaner});
          },
          open.stored.id);
    } catch (...) {
      withdraw(open, true, "Fehler beim Abbrechen einer Unterschriftsanfrage ");
      throw;
    }
    const JobToSign stored = open.stored;
    {
      std::lock_guard lock(requests_->mutex);
      requests_->signature = std::move(open);
    }
    emit(state().copyWith({.status = AddJobStatus::awaitingSignature, .jobToSign = stored}));
  } catch (const std::exception& ex) {
    logger().e("Fehler beim Erstellen einer Unterschriftsanfrage ", ex);
    emitError(ex.what(), false);
  }
}

void AddJobBloc::processSignature(const ProcessSignature& e) {
  // Only the request this editor opened, and only once: the answer of a withdrawn or
  // already answered request is dropped.
  auto open = requests_->takeIf(&Requests::signature, e.jobToSign.id);
  if (!open) {
    logger().i("Antwort auf eine nicht mehr offene Unterschriftsanfrage übergangen");
    return;
  }
  withdraw(*open, true, "Fehler beim Abbrechen einer Unterschriftsanfrage ");
  // The pad gives the signature's file id and nothing else: the job saved is the one
  // the editor built.
  Job job = open->job;
  if (const auto& status = state().statusElement) {
    job.status = *status;
    job.statusName = status->name;
    job.statusId = status->id;
  }
  const std::string signatureId = e.jobToSign.signatureId.value_or("");
  if (open->type == SignatureType::jobArchived) {
    job.signedFinished = !signatureId.empty();
    job.signatureIDFinished = signatureId;
    add(EditJob{.job = job,
                .store = open->store,
                .userName = open->userName,
                .signatureHandled = true,
                .overrideLoaner = open->overrideLoaner});
  } else {
    job.signedCreated = !signatureId.empty();
    job.signatureIDCreated = signatureId;
    add(AddJob{
        .job = job, .customer = open->customer, .store = open->store, .userName = open->userName});
  }
}

void AddJobBloc::skipRequestSignature(const SkipRequestSignature& e) {
  auto open = requests_->take(&Requests::signature);
  if (!open) {
    if (state().jobToSign && state().jobToSign->type != SignatureType::codeRequest) {
      // The pad answered first; that answer goes on with the save.
      logger().i("Überspringen einer bereits beantworteten Unterschriftsanfrage übergangen");
      return;
    }
    logger().e("Fehler beim Überspringen einer Unterschrift: keine offene Anfrage");
    emitError("Es ist keine Unterschriftsanfrage offen", false);
    return;
  }
  withdraw(*open, true, "Fehler beim Überspringen einer Unterschrift ");
  Job job = open->job;
  if (const auto& status = state().statusElement) {
    job.status = *status;
    job.statusName = status->name;
    job.statusId = status->id;
  }
  job.returnCard = e.returnCard && !e.returnCard->empty() ? e.returnCard : std::nullopt;
  emit(state().copyWith({.jobToSign = clear}));
  if (open->type == SignatureType::jobArchived) {
    add(EditJob{.job = job,
                .store = e.store,
                .userName = e.userName,
                .signatureHandled = true,
                .overrideLoaner = true});
  } else {
    add(AddJob{.job = job,
               .customer = e.customer ? e.customer : open->customer,
               .store = e.store,
               .userName = e.userName});
  }
}

void AddJobBloc::cancelSignature(const CancelSignature& e) {
  auto open = requests_->takeIf(&Requests::signature, e.requestId);
  if (!open) return;  // withdrawn or answered meanwhile
  // The pad deleted the document itself.
  withdraw(*open, false, "Fehler bei einem Abbrechen der Unterschrift ");
  emitError(kSignatureRefused, true);
}

void AddJobBloc::withdrawSignature() {
  // None open: the pad answered first (its save goes on, or its refusal was said) or
  // none was asked for; the state already tells what happened.
  auto open = requests_->take(&Requests::signature);
  if (!open) return;
  withdraw(*open, true, "Unterschrift Anfrage konnte nicht zurückgenommen werden ");
  emit(state().copyWith({.status = AddJobStatus::loaded, .jobToSign = clear}));
}

void AddJobBloc::requestCode(const RequestCode&) {
  emit(state().copyWith({.status = AddJobStatus::loading}));
  // One code request at a time: the earlier one leaves the pad.
  if (auto previous = requests_->take(&Requests::code))
    withdraw(*previous, true, "Fehler beim Abbrechen einer Codeanfrage ");
  try {
    const long long pad = add_job_pad::padNumber();
    JobToSign request;
    request.keypadNumber = pad;
    request.type = SignatureType::codeRequest;
    OpenRequest open;
    open.stored = repos_.signature->createRequest(request);
    open.type = SignatureType::codeRequest;
    try {
      open.subscription = repos_.signature->signature(
          pad,
          [this, answered = open.answered, id = open.stored.id](SignatureStreamElement element) {
            if (std::holds_alternative<std::monostate>(element)) return;
            if (std::holds_alternative<std::string>(element)) {
              // The deletion that follows an entered code is the editor's own.
              if (answered->exchange(true)) {
                logger().t("blocked request");
                return;
              }
              add(CancelCode{.requestId = id});
              return;
            }
            if (answered->exchange(true)) return;
            addAfter(add_job_pad::kCodeWithdrawDelay,
                     CodeArrived{.requestId = id,
                                 .code = std::get<JobToSign>(element).enteredCode.value_or("")});
          },
          open.stored.id);
    } catch (...) {
      withdraw(open, true, "Fehler beim Abbrechen einer Codeanfrage ");
      throw;
    }
    const JobToSign stored = open.stored;
    {
      std::lock_guard lock(requests_->mutex);
      requests_->code = std::move(open);
    }
    emit(state().copyWith({.status = AddJobStatus::loaded, .jobToSign = stored}));
  } catch (const std::exception& ex) {
    logger().e("Fehler beim Erstellen einer Codeanfrage ", ex);
    emitError(ex.what(), false);
  }
}

void AddJobBloc::codeArrived(const CodeArrived& e) {
  auto open = requests_->takeIf(&Requests::code, e.requestId);
  if (!open) return;
  withdraw(*open, true, "Fehler beim Abbrechen einer Codeanfrage ");
  add(CodeGiven{.code = e.code});
}

void AddJobBloc::cancelCode(const CancelCode& e) {
  auto open = requests_->takeIf(&Requests::code, e.requestId);
  if (!open) return;
  withdraw(*open, false, "Fehler bei einem Abbrechen des Codes ");
  emitError(kCodeRefused, true);
}

}  // namespace korvanto
