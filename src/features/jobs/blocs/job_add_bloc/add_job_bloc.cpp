/*
 * Runs the job editor: events are dispatched to handlers that read the current state, call
 * repositories and emit changed copies of that state. A save turns the form's input into a job
 * record, which goes to a signature request when the job is new and to the edit handler when it is
 * stored; a written edit is followed by a fresh load. Between events the handlers share the state,
 * one pending save conflict and the customer already created in quick mode, so that an interrupted
 * save can be taken up again. Failures caught here end as log entries, empty fields or an error
 * state.
 */
#include "features/jobs/blocs/job_add_bloc/add_job_bloc.h"

#include <algorithm>
#include <stdexcept>

#include "core/cache.h"
#include "core/logger.h"
#include "core/number_text.h"
#include "features/jobs/blocs/job_add_bloc/add_job_requests.h"
#include "mail_senders/mail_senders.h"
#include "platform/pdf/printer.h"

namespace korvanto {

namespace add_job_core {

constexpr std::chrono::milliseconds kRequestSaveDelay{500};
constexpr std::chrono::milliseconds kCopyDelay{100};
// What the job repository throws when the job was written and only the mail failed.
constexpr const char* kRepositoryMailFailure =
    "E-Mail-Benachrichtigung konnte nicht versendet werden";

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  // Blank text has to leave here: npos as the start position would make substr throw.
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t\r\n");
  // For " a b " first is 1 and last is 3, so three characters are taken and the inner blank stays.
  return s.substr(first, last - first + 1);
}

// What the user typed for a quick-mode customer (number, id and dates are not typed).
bool sameTypedCustomer(const Customer& a, const Customer& b) {
  // Decides whether a customer created by an earlier failed try can be used again. A typed field
  // missing from this comparison would make a correction to it go unnoticed, and the job would get
  // the customer with the old value.
  return a.firstName == b.firstName && a.lastName == b.lastName && a.street == b.street &&
         a.plz == b.plz && a.city == b.city && a.email == b.email && a.telephone == b.telephone;
}

std::optional<std::string> nonEmpty(const std::optional<std::string>& s) {
  // Absent and empty become the same, so the repository receives a tracking number only when there
  // is some text in it.
  if (!s || s->empty()) return std::nullopt;
  return s;
}

}  // namespace add_job_core

Customer buildQuickModeCustomer(const QuickModeCustomerInput& input) {
  Customer c = Customer::empty();
  c.number = "";
  c.firstName = input.firstName;
  c.lastName = input.lastName;
  c.street = input.street;
  c.plz = input.plz;
  c.city = input.city;
  c.email = input.email;
  c.telephone = input.telephone;
  c.category = "Kunde";
  // The id stays empty here; addJob takes it from the record that createCustomer returns.
  c.id = "";
  c.updatedAt = DateTime::now();
  // Copied instead of reading the clock twice, so both stamps of a new customer are equal.
  c.createdAt = c.updatedAt;
  return c;
}

// Merges three sources: the stored job for what the form does not show, the editor state for
// chosen records, and the input for typed text. A field that is in none of them silently falls
// back to the default of a new Job, so a field added to Job needs a line here to survive a save.
// Throws std::runtime_error with a text for the user when the status or device is missing or the
// approval is no amount; saveJobForm shows that text. Nothing is written here.
Job buildJobFromForm(const AddJobState& s, const JobFormInput& in, const Store& store) {
  if (!s.statusElement) throw std::runtime_error("Es ist kein Status ausgewählt");
  if (!s.device) throw std::runtime_error("Es ist kein Gerät ausgewählt");
  const std::optional<Job>& stored = s.job;
  Job j;
  if (stored) {
    // Fields the form does not show: a save keeps what the stored job holds.
    j.kvaFrom = stored->kvaFrom;
    j.internalNotes = stored->internalNotes;
    j.storedParts = stored->storedParts;
    j.rabatt = stored->rabatt;
    j.externalKvaId = stored->externalKvaId;
    j.number = stored->number;
    j.kvaData = stored->kvaData;
    j.signedCreated = stored->signedCreated;
    j.signedFinished = stored->signedFinished;
    j.signatureIDCreated = stored->signatureIDCreated;
    j.signatureIDFinished = stored->signatureIDFinished;
    j.trackingNumber = stored->trackingNumber;
    j.deliveryService = stored->deliveryService;
    j.id = stored->id;
  }
  // The customer is referred to by customerId below, and the record itself is handed to the
  // repository as a separate argument when the job is written.
  j.customer = "";
  // Record, name and id are set together from one element, so the three cannot disagree in the job
  // that is saved.
  j.status = *s.statusElement;
  j.statusName = s.statusElement->name;
  j.statusId = s.statusElement->id;
  // The storage place is not among the fields carried over above: without a chosen place both
  // fields stay at their defaults, which is how a place cleared in the editor leaves a stored job.
  if (store.useStoragePlaces && s.storagePlace) {
    j.storage = s.storagePlace->name;
    j.storagePlaceId = s.storagePlace->id;
  }
  j.notes = in.notes;
  j.reference = in.reference;
  if (s.worker) j.worker = s.worker->id;
  j.group = s.device->group;
  j.manufacturer = s.device->manufacturer;
  j.modell = s.device->modell;
  j.deviceID = s.device->id;
  j.color = in.color;
  j.imei = in.imei;
  j.additions = in.additions;
  j.condition = s.condition ? s.condition->name : "";
  if (s.condition) j.conditionID = s.condition->id;
  j.conditionNotes = in.conditionNotes;
  j.code = in.code;
  j.error = s.errors;
  j.errorNotes = in.errorNotes;
  j.kva = s.kvaData.has_value();
  j.historie = s.jobHistorie;
  // No approval typed is no limit: nothing for the customer to sign, not a limit of 0.
  std::string cost = add_job_core::trimmed(in.repairCost);
  if (!cost.empty()) {
    // A typed " 49,9 " arrives trimmed as "49,9", is parsed as 49.9 and then written with two
    // decimals. Text that cannot be parsed stops the save instead of being taken as no limit.
    std::replace(cost.begin(), cost.end(), ',', '.');
    const auto limit = num::parseDecimal(cost);
    if (!limit)
      throw std::runtime_error("Die Reparaturfreigabe „" + in.repairCost + "“ ist kein Betrag");
    cost = num::fixed(*limit, 2);
  }
  j.repairCost = cost;
  j.checklist = s.checklistItems;
  j.loanerID = s.loaner ? s.loaner->id : "";
  if (s.user.branch) j.branchID = s.user.branch->id;
  j.usedParts = s.individualParts;
  if (!in.returnCard.empty()) j.returnCard = in.returnCard;
  j.externalAccess = false;
  j.pin = s.pin;
  j.deliveryNote = s.deliveryNote;
  // A maintenance attached in this editor goes first; without one the stored link is kept, since a
  // save must not cut the job off from its maintenance.
  if (s.maintenance)
    j.maintenanceID = s.maintenance->id;
  else if (stored)
    j.maintenanceID = stored->maintenanceID;
  // Provisional: addJob and editJob set the flag again by comparing the job's status id with that
  // of the last status.
  j.archived = false;
  // The order is the reverse of the one for the maintenance: an id the stored job already has goes
  // before the customer held in the editor.
  if (stored && stored->customerId)
    j.customerId = stored->customerId;
  else if (s.customer)
    j.customerId = s.customer->id;
  if (s.process) j.process = s.process->id;
  j.jobSum = s.jobSum;
  // The stored state the job was built on: a save from an older one is refused.
  j.updatedAt = stored ? stored->updatedAt : DateTime::now();
  // A new job gets both stamps from one clock reading. For a stored job the other stamp matters
  // more: editJob compares it with the job it is based on and refuses a mismatch.
  j.createdAt = stored ? stored->createdAt : j.updatedAt;
  return j;
}

// The base class is initialised before the members, so the first state is built from args while
// args.store is still filled; only then is the store moved out. Without a printer passed in, a
// DialogPrinter is made. The subscription holds its own share of the requests object, so it stays
// valid however long the callback is kept.
AddJobBloc::AddJobBloc(AddJobArgs args, AddJobRepositories repositories,
                       std::shared_ptr<Printer> printer, BlocOptions options)
    : Bloc(initialAddJobState(args.user, args.customer, args.job, args.jobId, args.quickMode,
                              args.store),
           options),
      repos_(std::move(repositories)),
      store_(std::move(args.store)),
      printer_(printer ? std::move(printer) : std::make_shared<DialogPrinter>()),
      requests_(std::make_shared<Requests>()) {
  // Closing ends the listeners at once; the documents go with WithdrawOpenRequests.
  addSubscription([requests = requests_] { requests->endSubscriptions(); });
}

// The base version of close() is called by name because the override below would first queue
// another event.
AddJobBloc::~AddJobBloc() {
  // No handler may run on a half-destroyed editor: the queue drains first. Requests
  // still open then (close() was never called) are withdrawn here.
  Bloc::close();
  withdrawOpenRequests();
}

// The order matters: the withdrawal is queued while events are still accepted and is handled as
// the queue drains. The test keeps a second call from adding an event to a closed bloc.
void AddJobBloc::close() {
  if (!isClosed()) add(WithdrawOpenRequests{});
  Bloc::close();
}

// Sends each event to its handler. There is no catch-all branch, so a type added to the event
// variant does not compile until it is given a handler here.
void AddJobBloc::onEvent(const AddJobEvent& event) {
  std::visit(
      overloaded{
          [this](const LoadData& e) { loadData(e); },
          [this](const AddJob& e) { addJob(e); },
          [this](const EditJob& e) { editJob(e); },
          [this](const ResolveJobConflict& e) { resolveConflict(e.keepMine); },
          [this](const DeleteJob& e) { deleteJob(e); },
          [this](const CopyJob&) { copyJob(); },
          [this](const ChangeData& e) { changeData(e); },
          [this](const AddErrorToList& e) { addErrorToList(e); },
          [this](const ReloadCustomer& e) { reloadCustomer(e); },
          [this](const LoadedJob&) { emit(state().copyWith({.status = AddJobStatus::loaded})); },
          [this](const RequestSave&) {
            // The signal is an event of its own half a second later, so events queued in the
            // meantime can change the state before the screen is asked to save.
            addAfter(add_job_core::kRequestSaveDelay, RequestSaveDue{});
          },
          [this](const RequestSaveDue&) { emitSignal({.status = AddJobStatus::requestSave}); },
          [this](const SaveJobForm& e) { saveJobForm(e); },
          [this](const RequestSignature& e) { requestSignature(e); },
          [this](const ProcessSignature& e) { processSignature(e); },
          [this](const SkipRequestSignature& e) { skipRequestSignature(e); },
          [this](const CancelSignature& e) { cancelSignature(e); },
          [this](const WithdrawSignature&) { withdrawSignature(); },
          [this](const RequestCode& e) { requestCode(e); },
          [this](const CodeArrived& e) { codeArrived(e); },
          [this](const CodeGiven& e) {
            emitSignal({.status = AddJobStatus::gotCode, .code = e.code});
          },
          [this](const CancelCode& e) { cancelCode(e); },
          [this](const WithdrawOpenRequests&) { withdrawOpenRequests(); },
          [this](const AddHistorie& e) { addHistorie(e); },
          [this](const EditHistorie& e) { editHistorie(e); },
          [this](const RemoveHistorie& e) { removeHistorie(e); },
          [this](const AddImagesToTrash& e) { addImagesToTrash(e); },
          [this](const ShowHistorieImages& e) { showHistorieImages(e); },
          [this](const DownloadImages& e) { downloadImages(e); },
          [this](const ToggleHistorie&) {
            emit(state().copyWith(
                {.status = AddJobStatus::loaded, .showHistory = !state().showHistory}));
          },
          [this](const EditChecklist& e) {
            emit(state().copyWith({.status = AddJobStatus::loaded, .checklistItems = e.checklist}));
          },
          [this](const RequestReturnCard&) { emitSignal({.status = AddJobStatus::awaitingCard}); },
          [this](const NotifyCustomer& e) { notifyCustomer(e); },
          [this](const GotTrackingData& e) { gotTrackingData(e); },
          [this](const LoadKvaInfos& e) { loadKvaInfos(e); },
          [this](const ChangeToKVAStatus&) {
            // Uses the status record that loading put into the state, so no repository is asked at
            // this point.
            emit(state().copyWith({.status = AddJobStatus::loaded,
                                   .statusElement = Patch<Status>(state().kvaStatus)}));
          },
          [this](const RespondToThirdPartyKva& e) { respondToThirdPartyKva(e); },
          [this](const LoadInvoices& e) { loadInvoices(e); },
          [this](const GenerateJobPdf& e) { generateJobPdf(e); },
          [this](const GenerateHistoriePdf& e) { generateHistoriePdf(e); },
          [this](const GenerateJobLables& e) { generateJobLables(e); },
          [this](const GenerateKvaPdf& e) { generateKvaPdf(e); },
          [this](const GenerateDeliveryNotePdf& e) { generateDeliveryNotePdf(e); },
      },
      event);
}

// For statuses that ask the screen to do something. When the same status is still set, loaded is
// emitted in between so that listeners see a change: a second requestSave runs as requestSave,
// loaded, requestSave. Changes that carry no status are emitted directly.
void AddJobBloc::emitSignal(AddJobStateChanges changes) {
  if (changes.status && state().status == *changes.status)
    emit(state().copyWith({.status = AddJobStatus::loaded}));
  emit(state().copyWith(changes));
}

// Lays the error over the current state: the job, the chosen records and an unsaved estimate
// remain, so the user can try again without entering them anew.
void AddJobBloc::emitError(const std::string& message, bool messageOverride) {
  emit(state().copyWith(
      {.status = AddJobStatus::error, .message = message, .messageOverride = messageOverride}));
}

// Takes the first free place of the query result, or none when the page is empty. The search
// covers the user's branch if there is one, and otherwise the flag after it is set. A repository
// failure passes through to the callers, which log it and go on without a place, because a job can
// be saved without one.
std::optional<StoragePlace> AddJobBloc::chooseStoragePlace(
    const std::optional<std::string>& group, const std::optional<std::string>& currentJobId) {
  const MyUser& user = state().user;
  std::optional<std::string> branch;
  if (user.branch) branch = user.branch->id;
  auto page = repos_.storagePlace->queryStoragePlaces(
      "", branch, !user.branch,
      {.currentJobId = currentJobId, .showOnlyFree = true, .specificGroup = group});
  if (page.items.empty()) return std::nullopt;
  return page.items.front();
}

// ---- loading ----

void AddJobBloc::loadData(const LoadData& e) {
  // Fills the editor in up to three steps: records of a maintenance, the job itself, then either
  // the starting values of a new job or the records a stored job refers to. The new-job branch
  // returns early; the stored-job branch goes on to queue the loading of the estimate.
  emit(state().copyWith({.status = AddJobStatus::loading}));
  // Noted before the job is read by id, because the closing status depends on whether the editor
  // already held a job when this load began.
  const bool hadJob = state().job.has_value();
  // A customer just made on the customer list starts the next new job once, unless the
  // editor was opened for a customer of its own. One made from another editor is not
  // here: that editor took it when the customer page closed.
  std::optional<Customer> preselected;
  if (!state().customer) preselected = cache().get<Customer>("createdCustomer");
  std::optional<Job> job = state().job;

  if (e.maintenance) {
    std::optional<Customer> customer;
    std::optional<Device> device;
    // Customer and device are read in separate try blocks, so that a failure with one does not
    // cost the other.
    try {
      customer = repos_.customer->getCustomerById(e.maintenance->customerID);
    } catch (const std::exception& ex) {
      logger().e("Kunde der Wartung konnte nicht geladen werden ", ex);
    }
    try {
      device = repos_.device->getDeviceById(e.maintenance->deviceID);
    } catch (const std::exception& ex) {
      logger().e("Gerät der Wartung konnte nicht geladen werden ", ex);
    }
    emit(state().copyWith({.customer = Patch<Customer>(customer),
                           .device = Patch<Device>(device),
                           .imei = e.maintenance->imei,
                           .maintenance = *e.maintenance}));
    // Replaces a customer taken from the cache even when this one could not be read: a maintenance
    // job must not start with an unrelated customer.
    preselected = customer;
  }

  // With an id the job is read afresh on each load; without one, the job already in the state is
  // used as it stands.
  if (state().jobId) {
    try {
      job = repos_.job->getJobById(*state().jobId);
      emit(state().copyWith({.imei = job->imei}));
    } catch (const std::exception& ex) {
      logger().e("Fehler beim Laden des Initial Auftrags ", ex);
      emitError(std::string("Fehler beim Laden des Auftrags (") + ex.what() + ")", true);
      job.reset();
    }
  }

  if (!job) {
    try {
      // Status and main process are required: if either read fails, the error state is emitted and
      // the new job gets no starting values.
      const Status first = repos_.status->getFirstStatus();
      const Process main = repos_.process->getMainProcess();
      std::optional<StoragePlace> place;
      try {
        // No device group is passed yet, so the place is chosen without regard to it. changeData
        // picks another once a device arrives whose group the place does not allow.
        place = chooseStoragePlace(std::nullopt, std::nullopt);
      } catch (const std::exception& ex) {
        logger().e("Fehler bei der initialen automatischen Lagerfachauswahl ", ex);
      }
      std::optional<Worker> worker;
      // The current user is preselected as worker, provided the event's list contains him;
      // otherwise the field starts empty.
      for (const Worker& w : e.workers)
        if (w.id == state().user.id) {
          worker = w;
          break;
        }
      AddJobStateChanges changes{.status = AddJobStatus::loaded,
                                 .statusElement = first,
                                 .storagePlace = Patch<StoragePlace>(place),
                                 .process = main,
                                 .worker = Patch<Worker>(worker)};
      // Set only when there is one, so that a customer the editor was opened for is not cleared.
      if (preselected) changes.customer = *preselected;
      emit(state().copyWith(changes));
      // Reached only after the required reads have succeeded, so a failed start leaves the entry
      // for the next try.
      cache().remove("createdCustomer");  // used once
    } catch (const std::exception& ex) {
      logger().e("Fehler beim Laden des ersten Status oder der Main Auftragsabwicklung ", ex);
      emitError("Es konnte kein Status gefunden werden", true);
    }
    return;
  }

  // Each read that fails is logged and left empty; loading goes on.
  auto read = [](const char* failureText, auto fn) -> decltype(std::optional(fn())) {
    // The declared return type wraps a plain record in an optional but leaves an optional as it
    // is, so repository calls of both kinds fit without nesting.
    try {
      return fn();
    } catch (const std::exception& ex) {
      logger().e(failureText, ex);
      return std::nullopt;
    }
  };
  // The job's own customer id goes first, then the preselected customer, then the one in the
  // state. When the read by id fails the customer stays empty and does not fall back to the
  // others, which could belong to a different person.
  std::optional<Customer> customer = preselected;
  if (job->customerId && !job->customerId->empty())
    customer = read("Fehler beim Laden des Auftrags Kunden ",
                    [&] { return repos_.customer->getCustomerById(*job->customerId); });
  else if (!customer)
    customer = state().customer;
  std::optional<Status> status;
  // The id inside the embedded status record goes before the separate statusId. Only the id is
  // taken from it; the record is read again below, so later changes to the status are picked up.
  std::optional<std::string> statusId =
      job->status && !job->status->id.empty() ? std::optional(job->status->id) : job->statusId;
  if (statusId && !statusId->empty())
    status = read("Fehler beim Laden des Auftrags Status ",
                  [&] { return repos_.status->getStatusById(*statusId); });
  const std::optional<Status> kvaStatus =
      read("Fehler beim Laden des kvaStatus ", [&] { return repos_.status->getKVAStauts(); });
  std::optional<StoragePlace> place;
  if (job->storagePlaceId && !job->storagePlaceId->empty())
    place = read("Fehler beim Laden des Lagerfachs ",
                 [&] { return repos_.storagePlace->getStoragePlaceById(*job->storagePlaceId); });
  std::optional<Device> device;
  if (job->deviceID && !job->deviceID->empty())
    device = read("Fehler beim Laden des Auftrags Geräts ",
                  [&] { return repos_.device->getDeviceById(*job->deviceID); });
  std::optional<Condition> condition;
  if (job->conditionID && !job->conditionID->empty())
    condition = read("Fehler beim Laden des Auftrags Zustands ",
                     [&] { return repos_.condition->getConditionById(*job->conditionID); });
  std::optional<Worker> worker;
  if (job->worker && !job->worker->empty()) {
    // Workers come from the event's list and not from a repository. Throwing when the id is
    // missing leads into the same logging as a failed read. After a save the list holds just the
    // worker in the state.
    worker = read("Fehler beim Laden des Auftrags Mitarbeiters ", [&] {
      for (const Worker& w : e.workers)
        if (w.id == *job->worker) return w;
      throw std::runtime_error("Mitarbeiter " + *job->worker + " nicht gefunden");
    });
  }
  std::optional<Loaner> loaner;
  if (!job->loanerID.empty())
    loaner = read("Fehler beim Laden des Auftrags Leihgeräts ",
                  [&] { return repos_.loaner->getLoanerById(job->loanerID); });
  std::optional<Process> process;
  // A job without a process of its own is treated as one of the main process.
  if (!job->process || job->process->empty())
    process =
        read("Keine Main Abwicklung gefunden ", [&] { return repos_.process->getMainProcess(); });
  else
    process = read("Fehler beim Laden der Auftrags Abwicklung ",
                   [&] { return repos_.process->getProcessById(*job->process); });
  // A failed read here must not leave the editor loading.
  std::optional<ExternalKVA> externalKva;
  try {
    externalKva = repos_.job->getMostRecentUndecidedThirdPartyKva(job->id);
  } catch (const std::exception& ex) {
    logger().e("Fehler beim Laden der offenen Partner KVA ", ex);
  }

  // A job already held and no reload gives loaded. A reload after a written save gives saved. A
  // reload after a refused save, or a job first opened by its id, gives initial.
  const AddJobStatus end = hadJob && !e.reload ? AddJobStatus::loaded
                           : e.afterSave       ? AddJobStatus::saved
                                               : AddJobStatus::initial;
  // Chosen records are patched even when they are empty, so that nothing from before this load
  // remains beside the new job. An absent or empty checklist in the job is replaced by the store's
  // template, or by an empty list if the store has none.
  AddJobStateChanges changes{
      .status = end,
      .job = *job,
      .jobHistorie = job->historie.value_or(std::vector<JobHistorie>{}),
      .checklistItems = job->checklist && !job->checklist->empty()
                            ? *job->checklist
                            : store_.checklist.value_or(std::vector<ChecklistItem>{}),
      .individualParts = job->usedParts,
      .customer = Patch<Customer>(customer),
      .statusElement = Patch<Status>(status),
      .storagePlace = Patch<StoragePlace>(place),
      .device = Patch<Device>(device),
      .condition = Patch<Condition>(condition),
      .errors = job->error,
      .loaner = Patch<Loaner>(loaner),
      .process = Patch<Process>(process),
      .worker = Patch<Worker>(worker),
      .deliveryNote = Patch<DeliveryNote>(job->deliveryNote),
      .pin = Patch<long long>(job->pin),
      .kvaStatus = kvaStatus,
      .jobSum = Patch<double>(job->jobSum),
      .externalKva = Patch<ExternalKVA>(externalKva)};
  emit(state().copyWith(changes));
  // The screen offers the partner estimate once per load: on the state just emitted.
  emit(state().copyWith({.askForExternalKva = false}));
  // Queued instead of called, so the loaded job is out before the estimate is looked up.
  add(LoadKvaInfos{.showDialog = false});
}

// ---- creating and saving ----

void AddJobBloc::addJob(const AddJob& e) {
  // Creates the job, in quick mode after first creating its customer, since the job needs the
  // customer's id. The two writes are separate, so the first can succeed and the second fail;
  // quickCustomerCreated_ bridges that gap.
  emit(state().copyWith({.status = AddJobStatus::loading}));
  try {
    const Status last = repos_.status->getLastStatus();
    Job job = e.job;
    std::optional<Customer> customer;
    if (state().quickMode && e.customer) {
      // If creating the job failed after the customer was written, a new try with the same typed
      // data takes the existing customer. With a corrected e-mail address the comparison fails and
      // another customer is created.
      if (quickCustomerCreated_ &&
          add_job_core::sameTypedCustomer(quickCustomerCreated_->first, *e.customer)) {
        customer = quickCustomerCreated_->second;  // created by an earlier try
      } else {
        try {
          customer = repos_.customer->createCustomer(*e.customer);
        } catch (const std::exception& ex) {
          logger().e("Fehler beim Erstellen eines Kunden im Quick Mode ", ex);
          emitError(std::string("Beim Erstellen des Kunden ist ein Fehler aufgetreten (") +
                        ex.what() + ")",
                    true);
          return;
        }
        // Kept before the job is written, because a failure there is what it is needed for. The
        // typed input is stored beside the result since the next try brings only typed data to
        // compare.
        quickCustomerCreated_ = std::pair{*e.customer, *customer};
        // The customer editor's hand-over entry is not for customers made here.
        if (auto cached = cache().get<Customer>("createdCustomer");
            cached && cached->id == customer->id)
          cache().remove("createdCustomer");
      }
      job.customerId = customer->id;
    } else {
      customer = state().customer;
    }
    if (!customer) throw std::runtime_error("Es ist kein Kunde ausgewählt");
    if (!state().device) throw std::runtime_error("Es ist kein Gerät ausgewählt");
    // By id: a status record read at another moment may differ in other fields.
    job.archived = job.statusId && *job.statusId == last.id;
    JobSaveMailReport mails;
    const Job created =
        repos_.job->createJob(job, *customer, *state().device, e.userName, e.store,
                              state().imageTrash.value_or(std::vector<std::string>{}), &mails);
    // The job exists now; the next quick job has to create a customer of its own, even from
    // identical input.
    quickCustomerCreated_.reset();
    // From here on the state holds a stored job, so the next save goes through editJob. The
    // estimate and the image trash are emptied because they went into this write and must not be
    // handed over again.
    AddJobStateChanges saved{.status = AddJobStatus::saved,
                             .job = created,
                             .jobHistorie = created.historie.value_or(std::vector<JobHistorie>{}),
                             .customer = *customer,
                             .kvaData = clear,
                             .quickMode = false,
                             .imageTrash = std::vector<std::string>{}};
    // Mail failures come back in a report and not as an exception: the job still counts as saved.
    // Two failures become two lines of one text.
    for (const JobSaveMailReport::Failure& f : mails.failures)
      saved.mailFailure = (saved.mailFailure ? *saved.mailFailure + "\n" : std::string()) +
                          mailFailureText(f.what, f.cause);
    if (mails.noServer) saved.mailNotice = noMailServerNoticeOnce();
    emit(state().copyWith(saved));
  } catch (const std::exception& ex) {
    logger().e("Fehler beim Erstellen eines Auftrags ", ex);
    emitError(ex.what(), false);
  }
}

// Takes up a save that was stopped by a change made elsewhere, with the user's decision on whose
// values count. Without a pending conflict it does nothing. The record is moved out and cleared
// first, so a second answer has no effect and the new try can store a conflict of its own.
void AddJobBloc::resolveConflict(bool keepMine) {
  if (!pendingConflict_) return;
  const PendingConflict pending = std::move(*pendingConflict_);
  pendingConflict_.reset();
  const Job& mine = pending.records.mine;
  Job job = pending.records.resolved(keepMine);
  // What the stored form does not carry stays the editor's where the field is the
  // editor's: the status record, the estimate, the pictures of new history lines.
  job.status = job.statusId == mine.statusId ? mine.status : std::nullopt;
  job.kvaData = mine.kvaData;
  // The histories are compared in their stored form, which lacks the pictures. If they match, the
  // editor's lines are put back with their pictures; if not, the resolved history stays. A missing
  // entry counts as empty on both sides.
  if (job.toEntity().toJson().value("historie", Json()) ==
      mine.toEntity().toJson().value("historie", Json()))
    job.historie = mine.historie;
  // The original event is reused for its store, its user name and the answer already given about
  // the loaner.
  EditJob again = pending.event;
  again.job = std::move(job);
  again.signatureHandled = true;  // asked for with the first try
  // The job found elsewhere is now the base: status changes are measured against it, and the
  // repository is told that this is the version being replaced.
  editJob(again, pending.records.theirs);
}

// Saves changes to a stored job. Before the write there are three gates, in this order: missing
// tracking details, a loaner not returned, a signature for reaching the last status. Each one ends
// this pass without writing; a later EditJob gets through because the state or a flag in the event
// has changed. basedOn replaces the state's job as the point of comparison when a conflict has
// been resolved. A successful write ends with a queued reload.
void AddJobBloc::editJob(const EditJob& e, const std::optional<Job>& basedOn) {
  emit(state().copyWith({.status = AddJobStatus::loading}));
  try {
    // A copy, because each emit replaces the state while the reference taken below may point into
    // this one.
    const AddJobState s = state();
    if (!s.job) throw std::runtime_error("Es ist kein gespeicherter Auftrag geladen");
    const Job& stored = basedOn ? *basedOn : *s.job;
    const std::string storedStatusId = stored.statusId.value_or("");
    // Asks only when this save moves the job into a sending status. An empty tracking number
    // counts as an answer, unlike an absent one, and nonEmpty turns it into none before the write.
    if (s.statusElement && s.statusElement->id != storedStatusId &&
        s.statusElement->type == StatusType::deviceSend && !s.trackingNumber) {
      // Asked once per save: details confirmed empty still let the save go on.
      emit(state().copyWith({.status = AddJobStatus::awaitingTrackingDetails, .save = true}));
      return;
    }
    const Status last = repos_.status->getLastStatus();
    const std::string newStatusId = e.job.statusId.value_or("");
    const bool toLast = newStatusId == last.id;
    // A job cannot reach the last status while its loaner is still out, unless the event says the
    // user has accepted that.
    if (toLast && s.loaner && !e.overrideLoaner) {
      emit(state().copyWith({.status = AddJobStatus::loanerNotReturned}));
      return;
    }
    // Only the step into the last status asks for a signature; saving a job that is already there
    // does not. The loaner answer travels with the request so that the question is not put again
    // afterwards.
    if (toLast && newStatusId != storedStatusId && !e.signatureHandled) {
      add(RequestSignature{.job = e.job,
                           .customer = std::nullopt,
                           .type = SignatureType::jobArchived,
                           .store = e.store,
                           .userName = e.userName,
                           .overrideLoaner = e.overrideLoaner});
      return;
    }
    // Built before the editor's job last changed (an answer from the pad to an earlier
    // request): it would put back what the job lost or gained since.
    if (e.job.updatedAt != stored.updatedAt) throw JobChangedMeanwhile(kJobChangedText);
    Job job = e.job;
    // Derived on each save, so moving a job from the last status back to an earlier one also takes
    // it out of the archive.
    job.archived = toLast;
    job.id = stored.id;
    if (!s.customer) throw std::runtime_error("Es ist kein Kunde ausgewählt");
    Job saved;
    JobSaveMailReport mails;
    try {
      saved = repos_.job->updateJob(
          job, e.userName, stored, *s.customer, e.store, s.deliveryService,
          s.imageTrash.value_or(std::vector<std::string>{}),
          add_job_core::nonEmpty(s.trackingNumber), s.kvaData, &mails);
    } catch (const frame::ChangedElsewhere& ex) {
      logger().i("Auftrag nicht gespeichert: an anderer Stelle geändert");
      // Holds the base, the editor's job and the one now stored, together with the event, which is
      // all resolveConflict needs for a second try. A newer conflict replaces an older one.
      pendingConflict_ = PendingConflict{
          frame::SaveConflict<Job>{stored, job,
                                   Job::fromEntity(JobEntity::fromJson(ex.stored())),
                                   ex.attributes()},
          e};
      // Estimate and image trash are deliberately not cleared in this state: nothing was written,
      // and the next try still has to hand them over.
      emit(state().copyWith(
          {.status = AddJobStatus::error,
           .message = std::string("Der Auftrag wurde an anderer Stelle geändert und deshalb "
                                  "nicht gespeichert."),
           .messageOverride = true,
           .saveConflict = ex.attributes()}));
      return;
    } catch (const std::exception& ex) {
      const std::string failure = ex.what();
      // The kind of failure is recognised by the beginning of its text. If the repository's
      // wording and the constant drift apart, a mail problem is reported as a failed save although
      // the job was written.
      if (!failure.starts_with(add_job_core::kRepositoryMailFailure)) throw;
      // The job is written; only the customer's mail failed. The editor goes on from the
      // saved job, so saving again does not repeat the status change.
      logger().e("Benachrichtigung nach dem Speichern eines Auftrags fehlgeschlagen ", ex);
      // Both were part of the write that succeeded; left in the state they would go into the next
      // save a second time.
      AddJobStateChanges changes{.kvaData = clear, .imageTrash = std::vector<std::string>{}};
      // If the job cannot be read again, the older one stays in the editor and the mail failure is
      // still reported.
      try {
        const Job reread = repos_.job->getJobById(stored.id);
        changes.job = reread;
        changes.jobHistorie = reread.historie.value_or(std::vector<JobHistorie>{});
      } catch (const std::exception& readError) {
        logger().e("Gespeicherter Auftrag konnte nicht neu geladen werden ", readError);
      }
      emit(state().copyWith(changes));
      // The editor names the cause: no mail server set up, none reachable, sign-in refused.
      std::string cause = failure.substr(std::string(add_job_core::kRepositoryMailFailure).size());
      while (!cause.empty() && (cause.front() == ':' || cause.front() == ' ')) cause.erase(0, 1);
      // The mail client's own words after the German cause stay in the log.
      if (const auto detail = cause.find(": "); detail != std::string::npos) cause.resize(detail);
      // A text ending in ": Server nicht erreichbar: timeout" has been cut to "Server nicht
      // erreichbar" by now. It is added after a colon and closed with a full stop unless it
      // already has one; with no cause left, only the full stop follows.
      emitError(std::string(kNotificationFailedAfterSave) +
                    (cause.empty() ? std::string(".") : ": " + cause +
                                                             (cause.back() == '.' ? "" : ".")),
                true);
      return;
    }
    // The saved job goes into the state before the reload is queued, because loadData starts from
    // the state's job when no job id is set.
    emit(state().copyWith({.job = saved,
                           .jobHistorie = saved.historie.value_or(std::vector<JobHistorie>{}),
                           .kvaData = clear,
                           .imageTrash = std::vector<std::string>{},
                           .mailNotice = mails.noServer ? noMailServerNoticeOnce()
                                                        : std::nullopt}));
    // loadData looks the worker up in the list it is given, so the editor's current worker has to
    // be passed along.
    std::vector<Worker> workers;
    if (state().worker) workers.push_back(*state().worker);
    add(LoadData{.workers = workers, .reload = true, .afterSave = true});
  } catch (const JobChangedMeanwhile& ex) {
    reloadAfterRefusedSave(ex);
  } catch (const std::exception& ex) {
    logger().e("Fehler beim Bearbeiten eines Auftrags ", ex);
    emitError(ex.what(), false);
  }
}

// Handles a save based on an outdated job: the stored job is read, the refusal is reported, and a
// reload replaces what the editor showed. If the job cannot be read, the editor keeps its content
// and the message asks the user to open the job again.
void AddJobBloc::reloadAfterRefusedSave(const JobChangedMeanwhile& refusal) {
  logger().e("Auftrag nicht gespeichert, er wurde inzwischen geändert ", refusal);
  std::optional<Job> current;
  try {
    if (state().job) current = repos_.job->getJobById(state().job->id);
  } catch (const std::exception& ex) {
    logger().e("Geänderter Auftrag konnte nicht neu geladen werden ", ex);
  }
  // Emitted before the reload is queued, since loading sets a status of its own and the message
  // has to reach the screen first.
  emitError(std::string(refusal.what()) +
                (current ? " Der Auftrag wurde neu geladen, bitte die Änderungen wiederholen."
                         : " Bitte den Auftrag neu öffnen."),
            true);
  if (!current) return;
  // What the form showed of the older job goes; the stored job is shown as loaded.
  emit(state().copyWith(
      {.job = *current, .kvaData = clear, .imageTrash = std::vector<std::string>{}}));
  std::vector<Worker> workers;
  if (state().worker) workers.push_back(*state().worker);
  // afterSave is false so that the load ends in initial: nothing was saved, and the screen must
  // not be told otherwise.
  add(LoadData{.workers = workers, .reload = true, .afterSave = false});
}

// Builds the job and passes it on as an event without writing anything itself. A new job goes to
// the signature request first. A stored one goes straight to editJob, which finds out for itself
// whether a signature is due.
void AddJobBloc::saveJobForm(const SaveJobForm& e) {
  try {
    const AddJobState s = state();
    const Job job = buildJobFromForm(s, e.input, e.store);
    if (!s.job) {
      std::optional<Customer> customer;
      // Outside quick mode the customer stays empty, and addJob then uses the one in the state.
      if (s.quickMode && e.input.quickModeCustomer)
        customer = buildQuickModeCustomer(*e.input.quickModeCustomer);
      add(RequestSignature{.job = job,
                           .customer = customer,
                           .type = SignatureType::jobCreated,
                           .store = e.store,
                           .userName = e.userName,
                           .overrideLoaner = false});
    } else {
      add(EditJob{.job = job,
                  .store = e.store,
                  .userName = e.userName,
                  .signatureHandled = false,
                  .overrideLoaner = e.overrideLoaner});
    }
  } catch (const std::exception& ex) {
    logger().e("Auftrag konnte aus dem Formular nicht erstellt werden ", ex);
    emitError(ex.what(), true);
  }
}

void AddJobBloc::deleteJob(const DeleteJob& e) {
  emit(state().copyWith({.status = AddJobStatus::loading}));
  try {
    repos_.job->deleteJob(e.job);
    // The screen closes the editor on this state, after the job is gone.
    emit(state().copyWith({.status = AddJobStatus::deleted}));
  } catch (const std::exception& ex) {
    logger().e("Fehler beim Löschen eines Auftrags ", ex);
    emitError(ex.what(), false);
  }
}

// Makes an unsaved new job out of the open one. Customer and device are not among the changes and
// so carry over, while the stored job is cleared, which sends the next save down the path for new
// jobs.
void AddJobBloc::copyJob() {
  emit(state().copyWith({.status = AddJobStatus::loading}));
  try {
    const Status first = repos_.status->getFirstStatus();
    std::optional<StoragePlace> place;
    try {
      std::optional<std::string> group;
      // The device carries over, so its group narrows the search for a place. No job id is passed
      // because the copy is not stored yet.
      if (state().device) group = state().device->group;
      place = chooseStoragePlace(group, std::nullopt);
    } catch (const std::exception& ex) {
      logger().e("Fehler bei der automatischen Auswahl eines Lagerfachs ", ex);
    }
    AddJobState next =
        state().copyWith({.status = AddJobStatus::copy,
                          .job = clear,
                          .jobHistorie = std::vector<JobHistorie>{},
                          .checklistItems = store_.checklist.value_or(std::vector<ChecklistItem>{}),
                          .individualParts = std::vector<std::string>{},
                          .statusElement = first,
                          .storagePlace = Patch<StoragePlace>(place),
                          .condition = clear,
                          .errors = std::vector<Error>{},
                          .loaner = clear,
                          .kvaData = clear,
                          .imageTrash = std::vector<std::string>{},
                          .jobHistorieImages = std::map<std::string, std::string>{}});
    // The copy is another job: the parts booked to the original and its parcel stay there.
    next.trackingNumber.reset();
    next.deliveryService.reset();
    emit(std::move(next));
    // The copy status stands for 100 milliseconds so that the screen can react to it; after that
    // the editor returns to loaded.
    addAfter(add_job_core::kCopyDelay, LoadedJob{});
  } catch (const std::exception& ex) {
    logger().e("Fehler beim Kopieren eines Auftrags ", ex);
    emitError(
        std::string("Beim Kopieren des Auftrags ist ein Fehler aufgetreten (") + ex.what() + ")",
        true);
  }
}

// Applies a partial change: the event's fields are patches that keep, set or clear, so a single
// selection can change while the others stay. The one consequence worked out here is that a new
// device may not be allowed in the current storage place.
void AddJobBloc::changeData(const ChangeData& e) {
  const AddJobState s = state();
  AddJobStateChanges changes{.status = AddJobStatus::loaded};
  // An empty list of allowed groups means that the place takes any device, so there is nothing to
  // check.
  if (e.createdDevice.sets() && s.storagePlace && !s.storagePlace->allowedGroups.empty()) {
    const std::string group = e.createdDevice.apply(std::nullopt)->group;
    const auto& allowed = s.storagePlace->allowedGroups;
    if (std::find(allowed.begin(), allowed.end(), group) == allowed.end()) {
      std::optional<StoragePlace> place;
      try {
        std::optional<std::string> jobId;
        if (s.job) jobId = s.job->id;
        place = chooseStoragePlace(group, jobId);
      } catch (const std::exception& ex) {
        logger().e("Fehler bei der automatischen Auswahl eines Lagerfachs ", ex);
      }
      // With a place that allows only group A and a device of group B, a free place for B is put
      // in; if there is none, the old place is given up all the same.
      changes.storagePlace = Patch<StoragePlace>(place);
    }
  }
  changes.customer = e.createdCustomer;
  changes.statusElement = e.statusElement;
  // A place named in the event overrides the automatic choice. The test is needed because
  // assigning a patch that keeps would discard the place just chosen.
  if (!e.storagePlace.keeps()) changes.storagePlace = e.storagePlace;
  changes.device = e.createdDevice;
  changes.condition = e.condition;
  changes.loaner = e.loaner;
  changes.process = e.process;
  changes.worker = e.worker;
  changes.kvaData = e.kvaData;
  changes.deliveryNote = e.deliveryNote;
  changes.pin = e.pin;
  changes.individualParts = e.individualParts;
  changes.jobSum = e.jobSum;
  emit(state().copyWith(changes));
}

// Works as a toggle: a fault already in the list is taken out, any other is appended. Faults are
// matched by trimmed name and not by id, so "Display " removes "Display"; of several matches only
// the first goes.
void AddJobBloc::addErrorToList(const AddErrorToList& e) {
  std::vector<Error> errors = state().errors;
  const std::string name = add_job_core::trimmed(e.createdError.name);
  auto it = std::find_if(errors.begin(), errors.end(),
                         [&](const Error& x) { return add_job_core::trimmed(x.name) == name; });
  if (it != errors.end())
    errors.erase(it);
  else
    errors.push_back(e.createdError);
  emit(state().copyWith({.status = AddJobStatus::loaded, .errors = errors}));
}

void AddJobBloc::reloadCustomer(const ReloadCustomer& e) {
  emit(state().copyWith({.status = AddJobStatus::loading}));
  try {
    emit(state().copyWith({.status = AddJobStatus::loaded,
                           .customer = repos_.customer->getCustomerById(e.customerId)}));
  } catch (const std::exception& ex) {
    logger().e("Fehler beim Neuladen eines Kunden ", ex);
    emitError(ex.what(), false);
    // Without the customer's new record there is no reason to look for the rewritten job.
    return;
  }
  adoptCustomerRewrite();
}

// Compares the stored job with the one the editor holds and takes over the customer and the time
// stamp if nothing else differs. Without this, the next save would be refused because of the
// editor's own change to the customer.
void AddJobBloc::adoptCustomerRewrite() {
  // Saving the customer rewrote the customer embedded in his jobs, this one included.
  // When nothing else of the job changed, the editor's next save is based on that write.
  const std::optional<Job> held = state().job;
  // A new job has not been stored, so no other write can have touched it.
  if (!held) return;
  try {
    const Job stored = repos_.job->getJobById(held->id);
    // Equal stamps mean that the job was not written since it was loaded.
    if (stored.updatedAt == held->updatedAt) return;
    // The comparison runs on a copy in which the expected differences are levelled out: the
    // customer and stamp that the rewrite changed, and the estimate and status record as the
    // editor holds them. If the notes differ as well, the copies stay unequal and the held job is
    // left alone.
    Job compared = stored;
    compared.customer = held->customer;
    compared.updatedAt = held->updatedAt;
    compared.kvaData = held->kvaData;
    compared.status = held->status;
    if (!(compared == *held)) return;  // changed otherwise: the next save says so
    // Starts from the held job and not the stored one, so that the editor's estimate and status
    // record are kept. With the newer stamp, the check in editJob passes.
    Job adopted = *held;
    adopted.customer = stored.customer;
    adopted.updatedAt = stored.updatedAt;
    emit(state().copyWith({.job = adopted}));
  } catch (const std::exception& ex) {
    // Only logged: the customer is already reloaded, and the editor goes on with the job it held.
    logger().e("Auftrag konnte nach dem Ändern des Kunden nicht gelesen werden ", ex);
  }
}

}  // namespace korvanto
