#pragma once
// The repair job editor's state: one immutable record, changed only through copyWith.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "packages/repository_frame/record_merge.h"
#include "core/patch.h"
#include "packages/condition_repository/models/condition.h"
#include "packages/customer_repository/models/customer.h"
#include "packages/device_repository/models/device.h"
#include "packages/error_repository/models/error.h"
#include "packages/invoice_repository/models/invoice.h"
#include "packages/invoice_repository/models/invoice_position.h"
#include "packages/job_repository/models/delivery_note.h"
#include "packages/job_repository/models/external_kva.h"
#include "packages/job_repository/models/job.h"
#include "packages/job_repository/models/job_historie.h"
#include "packages/kva_repository/models/kva.h"
#include "packages/loaner_repository/models/loaner.h"
#include "packages/maintenance_repository/models/maintenance.h"
#include "packages/process_repository/models/process.h"
#include "packages/signature_repository/models/job_to_sign.h"
#include "packages/status_repository/models/status.h"
#include "packages/storage_place_repository/models/storage_place.h"
#include "packages/store_repository/models/checklist_item.h"
#include "packages/store_repository/models/store.h"
#include "packages/user_repository/models/my_user.h"
#include "packages/worker_repository/models/worker.h"

namespace korvanto {

enum class AddJobStatus {
  initial,                  // also the end of loading a job opened by id
  loading,                  // a handler is at work
  loaded,                   // data present, or a small change applied
  error,                    // message (and messageOverride) say why
  saved,                    // created, saved and reloaded, or a partner estimate answered
  requestSave,              // the form is to run its save action
  awaitingSignature,        // a request is open on the signature pad
  awaitingCard,             // the form is to take a return card
  gotCode,                  // the customer entered a lock code; it stands in code
  awaitingTrackingDetails,  // the form asks for tracking number and carrier
  gotTrackingDetails,       // tracking details arrived during a save; the form saves again
  copy,                     // the job became a new unsaved copy
  downloadedImages,         // an entry's pictures are in the Downloads folder
  loadedHistorieImages,     // an entry's pictures are in jobHistorieImages
  emailSuccess,             // the customer was notified
  loanerNotReturned,        // archiving stopped: a loaner is still out
  showInvoiceDialog,        // invoices or generated positions are loaded
  showKvaDialog,            // the job's estimates are loaded
  deleted,                  // the job is gone; the editor closes
};

// copyWith arguments. Absent keeps the field. Patch fields can also be cleared;
// messageOverride and code are one-shot: a copy that does not pass them resets them.
struct AddJobStateChanges {
  std::optional<AddJobStatus> status;
  Patch<Job> job;
  std::optional<std::vector<JobHistorie>> jobHistorie;
  std::optional<std::vector<ChecklistItem>> checklistItems;
  std::optional<std::vector<std::string>> individualParts;
  Patch<Customer> customer;
  Patch<Status> statusElement;
  Patch<StoragePlace> storagePlace;
  Patch<Device> device;
  Patch<Condition> condition;
  std::optional<std::vector<Error>> errors;
  Patch<Loaner> loaner;
  Patch<Process> process;
  Patch<Worker> worker;
  Patch<Kva> kvaData;
  Patch<DeliveryNote> deliveryNote;
  Patch<long long> pin;
  std::optional<Status> kvaStatus;
  std::optional<std::string> message;
  std::optional<bool> messageOverride;
  std::optional<bool> quickMode;
  std::optional<bool> showHistory;
  std::optional<std::vector<std::string>> imageTrash;
  std::optional<JobHistorie> jobHistorieToShow;
  std::optional<std::map<std::string, std::string>> jobHistorieImages;
  Patch<JobToSign> jobToSign;
  std::optional<std::string> code;  // "" keeps the old code
  std::optional<std::string> imei;
  std::optional<std::string> trackingNumber;
  std::optional<std::string> deliveryService;
  std::optional<bool> save;
  std::optional<std::vector<Invoice>> invoices;
  std::optional<std::vector<InvoicePosition>> positions;
  std::optional<Maintenance> maintenance;
  Patch<double> jobSum;
  Patch<ExternalKVA> externalKva;
  std::optional<bool> askForExternalKva;
  std::optional<std::string> savedDocument;
  std::optional<std::string> documentNotice;
  std::optional<std::string> mailFailure;
  std::optional<std::string> mailNotice;
  std::optional<frame::SaveConflict<Job>> saveConflict;
};

struct AddJobState {
  AddJobStatus status = AddJobStatus::initial;
  std::optional<Job> job;                // as last loaded or saved; none before the create
  std::optional<std::string> jobId;      // fixed: the id the editor was opened with
  std::vector<JobHistorie> jobHistorie;  // newest first
  std::vector<ChecklistItem> checklistItems;
  std::vector<std::string> individualParts;
  std::optional<Customer> customer;
  std::optional<Status> statusElement;
  std::optional<StoragePlace> storagePlace;
  std::optional<Device> device;
  std::optional<Condition> condition;
  std::vector<Error> errors;
  std::optional<Loaner> loaner;
  std::optional<Process> process;
  std::optional<Worker> worker;
  std::optional<Kva> kvaData;  // an estimate made in the editor, stored with the next save
  std::optional<DeliveryNote> deliveryNote;
  std::optional<long long> pin;
  std::optional<Status> kvaStatus;  // the shop's first status of type kvaAsked
  std::optional<std::string> message;
  bool messageOverride = false;  // message is a complete text, shown as it is
  bool quickMode = false;
  bool showHistory = true;
  std::optional<std::vector<std::string>> imageTrash;  // stored pictures the next save deletes
  std::optional<JobHistorie> jobHistorieToShow;
  // Pictures of jobHistorieToShow by id; unsaved ones as "unsaved_<position>".
  std::optional<std::map<std::string, std::string>> jobHistorieImages;
  std::optional<JobToSign> jobToSign;  // the open (or last answered) pad request
  std::optional<std::string> code;     // entered on the pad
  MyUser user;                         // fixed: the signed-in user
  std::optional<std::string> trackingNumber;
  std::optional<std::string> deliveryService;
  bool save = false;  // tracking details were asked for by a save
  std::optional<std::vector<Invoice>> invoices;
  std::optional<std::vector<InvoicePosition>> positions;
  std::optional<Maintenance> maintenance;
  // The IMEI / serial number text that loading puts into the form (the input itself
  // belongs to the screen).
  std::string imei;
  std::optional<double> jobSum;
  std::optional<ExternalKVA> externalKva;  // a partner estimate awaiting an answer
  bool askForExternalKva = true;
  // The file a document was just written to; one-shot like code.
  std::optional<std::string> savedDocument;
  // A remark on that document (made without a part the setup lacks); one-shot too.
  std::optional<std::string> documentNotice;
  // The save's customer mails: which did not go out and why; one-shot.
  std::optional<std::string> mailFailure;
  // Said once when they were not tried for want of a mail server; one-shot.
  std::optional<std::string> mailNotice;
  // Counts the loads and creations: a new value holds the stored job as it is now, with
  // nothing changed in the editor yet.
  unsigned storedVersion = 0;
  // Counts the form's saves taken up (SaveJobForm).
  unsigned savesHandled = 0;
  // Counts the saves that wrote the job but then failed (the customer's mail): the
  // editor holds the stored job all the same.
  unsigned savesWrittenDespiteError = 0;
  // A save refused because fields it changed were changed at another place meanwhile:
  // those attributes and both versions; the page asks which version to keep (ResolveJobConflict). One-shot.
  std::optional<frame::SaveConflict<Job>> saveConflict;

  AddJobState copyWith(const AddJobStateChanges& c) const;
  bool operator==(const AddJobState&) const = default;
};

// The state a new editor starts with.
AddJobState initialAddJobState(const MyUser& user, const std::optional<Customer>& customer,
                               const std::optional<Job>& job,
                               const std::optional<std::string>& jobId, bool quickMode,
                               const Store& store);

}  // namespace korvanto
