#pragma once
// The job editor's events. The form and the dialogs send them; the pad and code
// listeners and the scheduled waits send the ones marked as the editor's own.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "features/jobs/blocs/job_add_bloc/add_job_state.h"
#include "packages/branch_repository/models/branch.h"
#include "packages/signature_repository/models/signature_type.h"

namespace korvanto {

// ---- loading, saving, copying, deleting ----
struct LoadData {
  std::vector<Worker> workers;
  std::optional<Maintenance> maintenance;
  bool reload = false;
  bool afterSave = false;
};
struct AddJob {
  Job job;
  std::optional<Customer> customer;  // the quick-mode customer, created first
  Store store;
  std::string userName;
};
struct EditJob {
  Job job;
  Store store;
  std::string userName;
  bool signatureHandled = false;
  bool overrideLoaner = false;
};
struct DeleteJob {
  Job job;
};
struct CopyJob {
  std::vector<Worker> workers;  // not read
};
// The form's choices; a field left as it is (keep) is unchanged.
struct ChangeData {
  Patch<Customer> createdCustomer;
  Patch<Status> statusElement;
  Patch<StoragePlace> storagePlace;
  Patch<Device> createdDevice;
  Patch<Condition> condition;
  Patch<Loaner> loaner;
  Patch<Process> process;
  Patch<Worker> worker;
  Patch<Kva> kvaData;
  Patch<DeliveryNote> deliveryNote;
  Patch<long long> pin;
  std::optional<std::vector<std::string>> individualParts;
  Patch<double> jobSum;
};
struct AddErrorToList {
  Error createdError;
};
struct ReloadCustomer {
  std::string customerId;
};
struct LoadedJob {};
struct RequestSave {};

// What the form's inputs hold at the moment of saving; the job itself is built by the
// editor from these texts and its own state.
struct QuickModeCustomerInput {
  std::string firstName;
  std::string lastName;
  std::string street;
  std::string plz;
  std::string city;
  std::string email;
  std::string telephone;
  bool operator==(const QuickModeCustomerInput&) const = default;
};
struct JobFormInput {
  std::string notes;
  std::string reference;
  std::string color;
  std::string imei;
  std::string additions;
  std::string conditionNotes;
  std::string code;
  std::string errorNotes;
  std::string repairCost;                                   // "Reparaturfreigabe bis (in €)"
  std::string returnCard;                                   // "Abholkarte"; empty for none
  std::optional<QuickModeCustomerInput> quickModeCustomer;  // read in quick mode only
};
// The form's save: a new job goes to the pad (RequestSignature), an existing one to
// EditJob, built from the state as it is after every earlier event.
struct SaveJobForm {
  JobFormInput input;
  Store store;
  std::string userName;
  bool overrideLoaner = false;
};

// ---- signature pad and lock code ----
struct RequestSignature {
  Job job;
  std::optional<Customer> customer;
  SignatureType type = SignatureType::jobCreated;
  Store store;
  std::string userName;
  bool overrideLoaner = false;
};
struct ProcessSignature {
  JobToSign jobToSign;  // as the pad answered it
  SignatureType type = SignatureType::jobCreated;
  std::optional<Customer> customer;
  Store store;
  std::string userName;
  bool overrideLoaner = false;
};
struct SkipRequestSignature {
  std::optional<Customer> customer;
  std::optional<std::string> returnCard;
  Store store;
  std::string userName;
  bool overrideLoaner = true;
};
// The pad deleted the request. requestId names it; empty: whichever is open.
struct CancelSignature {
  std::string requestId;
};
// The user went back to the form: the open signature request leaves the pad, nothing
// is saved.
struct WithdrawSignature {};
struct RequestCode {
  SignatureType type = SignatureType::codeRequest;
  Store store;
  std::string userName;
};
struct CodeGiven {
  std::string code;
};
struct CancelCode {
  std::string requestId;
};

// ---- history, notification, tracking, checklist ----
struct AddHistorie {
  JobHistorie historie;
};
struct EditHistorie {
  JobHistorie historie;
  long long index = 0;
};
struct RemoveHistorie {
  long long index = 0;
};
struct AddImagesToTrash {
  long long index = 0;
  std::vector<std::string> imageIds;       // stored pictures
  std::vector<std::string> unsavedImages;  // keys "unsaved_<position>"
};
struct ShowHistorieImages {
  JobHistorie historie;
};
struct DownloadImages {
  JobHistorie historie;
};
struct ToggleHistorie {};
struct EditChecklist {
  std::vector<ChecklistItem> checklist;
};
struct RequestReturnCard {};
struct NotifyCustomer {
  Store store;
  std::string userName;
};
struct GotTrackingData {
  std::string trackingNumber;
  std::string deliveryService;
  bool save = false;
};

// ---- estimates, invoices, documents ----
struct LoadKvaInfos {
  bool showDialog = false;
};
struct ChangeToKVAStatus {};
struct RespondToThirdPartyKva {
  bool accepted = false;
  Store store;
};
struct LoadInvoices {
  bool showIMEI = false;
};
struct GenerateJobPdf {
  bool withLetterPaper = false;
};
struct GenerateHistoriePdf {
  bool withLetterPaper = false;
};
struct GenerateJobLables {
  bool withPickupSlip = false;
  std::optional<Branch> branch;
};
struct GenerateKvaPdf {
  Kva kva;
  bool withLetterPaper = false;
  // The estimate as stored now instead of kva: the one with kva's id, else the job's newest.
  bool asStored = false;
};
struct GenerateDeliveryNotePdf {
  MyUser user;
};

// ---- the editor's own ----
// The 500 ms after RequestSave have passed.
struct RequestSaveDue {};
// The pad wrote a lock code a second ago.
struct CodeArrived {
  std::string requestId;
  std::string code;
};
// close(): the open pad requests are withdrawn.
struct WithdrawOpenRequests {};
// The user's answer to a save refused as changed elsewhere: the other version of the
// conflicting fields, or their own; the other changes are saved either way.
struct ResolveJobConflict {
  bool keepMine = false;
};

using AddJobEvent = std::variant<
    LoadData, AddJob, EditJob, DeleteJob, CopyJob, ChangeData, AddErrorToList, ReloadCustomer,
    LoadedJob, RequestSave, SaveJobForm, RequestSignature, ProcessSignature, SkipRequestSignature,
    CancelSignature, WithdrawSignature, RequestCode, CodeGiven, CancelCode, AddHistorie, EditHistorie, RemoveHistorie,
    AddImagesToTrash, ShowHistorieImages, DownloadImages, ToggleHistorie, EditChecklist,
    RequestReturnCard, NotifyCustomer, GotTrackingData, LoadKvaInfos, ChangeToKVAStatus,
    RespondToThirdPartyKva, LoadInvoices, GenerateJobPdf, GenerateHistoriePdf, GenerateJobLables,
    GenerateKvaPdf, GenerateDeliveryNotePdf, RequestSaveDue, CodeArrived, WithdrawOpenRequests,
    ResolveJobConflict>;

}  // namespace korvanto
