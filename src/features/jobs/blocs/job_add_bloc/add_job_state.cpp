/*
 * Derives each new editor state from the one before and builds the first one. A handler names only
 * the fields it changes; copyWith carries over the rest, except for one-shot fields, which fall
 * back unless they are passed again.
 */
#include "features/jobs/blocs/job_add_bloc/add_job_state.h"

namespace korvanto {

// Patch fields go through apply, which can also clear them; the others keep their old value when
// the change is absent.
AddJobState AddJobState::copyWith(const AddJobStateChanges& c) const {
  // The full copy also carries what no change can set here, such as user, jobId and the counters.
  AddJobState next = *this;
  next.status = keepOr(c.status, status);
  next.job = c.job.apply(job);
  next.jobHistorie = keepOr(c.jobHistorie, jobHistorie);
  next.checklistItems = keepOr(c.checklistItems, checklistItems);
  next.individualParts = keepOr(c.individualParts, individualParts);
  next.customer = c.customer.apply(customer);
  next.statusElement = c.statusElement.apply(statusElement);
  next.storagePlace = c.storagePlace.apply(storagePlace);
  next.device = c.device.apply(device);
  next.condition = c.condition.apply(condition);
  next.errors = keepOr(c.errors, errors);
  next.loaner = c.loaner.apply(loaner);
  next.process = c.process.apply(process);
  next.worker = c.worker.apply(worker);
  next.kvaData = c.kvaData.apply(kvaData);
  next.deliveryNote = c.deliveryNote.apply(deliveryNote);
  next.pin = c.pin.apply(pin);
  // An absent change keeps the value, so this form cannot clear the field. A list such as
  // imageTrash is emptied by passing an empty one.
  if (c.kvaStatus) next.kvaStatus = c.kvaStatus;
  if (c.message) next.message = c.message;
  next.messageOverride = c.messageOverride.value_or(false);
  next.quickMode = keepOr(c.quickMode, quickMode);
  next.showHistory = keepOr(c.showHistory, showHistory);
  if (c.imageTrash) next.imageTrash = c.imageTrash;
  if (c.jobHistorieToShow) next.jobHistorieToShow = c.jobHistorieToShow;
  if (c.jobHistorieImages) next.jobHistorieImages = c.jobHistorieImages;
  next.jobToSign = c.jobToSign.apply(jobToSign);
  // With "1234" in the state, an absent code removes it, "" keeps it and "5678" replaces it.
  if (!c.code)
    next.code.reset();
  else if (!c.code->empty())
    next.code = c.code;
  next.imei = keepOr(c.imei, imei);
  if (c.trackingNumber) next.trackingNumber = c.trackingNumber;
  if (c.deliveryService) next.deliveryService = c.deliveryService;
  next.save = keepOr(c.save, save);
  if (c.invoices) next.invoices = c.invoices;
  if (c.positions) next.positions = c.positions;
  if (c.maintenance) next.maintenance = c.maintenance;
  next.jobSum = c.jobSum.apply(jobSum);
  next.externalKva = c.externalKva.apply(externalKva);
  next.askForExternalKva = keepOr(c.askForExternalKva, askForExternalKva);
  // Assigned without a fallback, so the next copy drops these values; a reader must take them from
  // the state that brought them.
  next.savedDocument = c.savedDocument;
  next.documentNotice = c.documentNotice;
  next.mailFailure = c.mailFailure;
  next.saveConflict = c.saveConflict;
  next.mailNotice = c.mailNotice;
  return next;
}

AddJobState initialAddJobState(const MyUser& user, const std::optional<Customer>& customer,
                               const std::optional<Job>& job,
                               const std::optional<std::string>& jobId, bool quickMode,
                               const Store& store) {
  AddJobState s;
  s.job = job;
  s.jobId = jobId;
  s.customer = customer;
  s.quickMode = quickMode;
  s.user = user;
  // Without a job these fields keep their defaults.
  if (job) {
    s.jobHistorie = job->historie.value_or(std::vector<JobHistorie>{});
    s.individualParts = job->usedParts;
    s.errors = job->error;
    s.deliveryNote = job->deliveryNote;
    s.pin = job->pin;
    s.imei = job->imei;
    s.jobSum = job->jobSum;
  }
  // A job's empty checklist counts as none, and the store's list is used instead.
  if (job && job->checklist && !job->checklist->empty())
    s.checklistItems = *job->checklist;
  else
    s.checklistItems = store.checklist.value_or(std::vector<ChecklistItem>{});
  return s;
}

}  // namespace korvanto
