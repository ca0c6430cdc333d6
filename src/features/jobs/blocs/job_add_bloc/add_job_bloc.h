#pragma once
// The repair job editor's state container: loads a job with everything it refers to,
// creates and saves it (through the signature pad where the shop's flow asks for a
// signature), keeps its history and checklist until the save, notifies the customer,
// and builds its documents.
//
// Threads: handlers run on the container's worker. The pad and code listeners run on
// the backend's dispatcher thread and only queue events; every wait (500 ms before a
// requested save, 100 ms after a copy, 1 s after a lock code) is a scheduled event.
// close() withdraws every request still open on the pad (its document is deleted by
// the worker while the queue drains) and ends the subscriptions.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "features/jobs/blocs/job_add_bloc/add_job_event.h"
#include "features/jobs/blocs/job_add_bloc/add_job_state.h"
#include "packages/condition_repository/condition_repo.h"
#include "packages/customer_repository/customer_repo.h"
#include "packages/device_repository/device_repo.h"
#include "packages/error_repository/error_repo.h"
#include "packages/invoice_repository/invoice_repo.h"
#include "packages/job_repository/job_repo.h"
#include "packages/job_repository/job_changed.h"
#include "packages/kva_repository/kva_repo.h"
#include "packages/loaner_repository/loaner_repo.h"
#include "packages/part_repository/part_repo.h"
#include "packages/process_repository/process_repo.h"
#include "packages/repository_frame/record_merge.h"
#include "packages/signature_repository/signature_repo.h"
#include "packages/status_repository/status_repo.h"
#include "packages/storage_place_repository/storage_place_repo.h"
#include "packages/store_repository/store_repo.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

class Printer;

// The fourteen repositories of the editor. The signature repository keeps one
// subscription of its own: give every editor its own instance.
struct AddJobRepositories {
  std::shared_ptr<JobRepository> job;
  std::shared_ptr<CustomerRepository> customer;
  std::shared_ptr<StatusRepository> status;
  std::shared_ptr<StoragePlaceRepository> storagePlace;
  std::shared_ptr<DeviceRepository> device;
  std::shared_ptr<ConditionRepository> condition;
  std::shared_ptr<ErrorRepository> error;
  std::shared_ptr<LoanerRepository> loaner;
  std::shared_ptr<ProcessRepository> process;
  std::shared_ptr<SignatureRepository> signature;
  std::shared_ptr<PartRepository> part;
  std::shared_ptr<KvaRepository> kva;
  std::shared_ptr<InvoiceRepository> invoice;
  std::shared_ptr<StoreRepository> store;
};

struct AddJobArgs {
  MyUser user;
  std::optional<Customer> customer;  // preselected customer of a new job
  std::optional<Job> job;            // the job to edit, as a record
  std::optional<std::string> jobId;  // the job to edit, read on the first load
  bool quickMode = false;
  Store store;
};

// Texts the editor shows as they are.
inline constexpr const char* kSignatureRefused =
    "Speichern durch den Kunden abgebrochen (Unterschriftenpad)";
inline constexpr const char* kCodeRefused = "Passwortangabe durch den Kunden abgelehnt";
inline constexpr const char* kHistoryPrintedAsStored =
    "Die ungespeicherten Einträge und Bilder der Historie erscheinen erst nach dem Speichern "
    "auf dem Ausdruck.";
inline constexpr const char* kNotificationFailedAfterSave =
    "Der Auftrag wurde gespeichert, die E-Mail Benachrichtigung an den Kunden konnte aber "
    "nicht versendet werden";

// The job the form's save hands on: the inputs' texts over the editor's state. Throws
// std::runtime_error with a German text when no status or no device is chosen, the
// approval is no amount, or a history entry has pictures and no text (the save would
// drop it).
Job buildJobFromForm(const AddJobState& state, const JobFormInput& input, const Store& store);
// What a save of the editor would store, for telling whether the editor holds anything
// unsaved: the job built from the inputs over the state (its history with new, changed
// and removed entries and their pictures, the checklist, every choice), the customer,
// the pictures it deletes, the estimate made in the editor and the tracking details.
// Never throws; what no save writes (the estimates listed with the job, its times, an
// entry with neither text nor pictures) is left out.
struct PendingSave {
  Job job;
  std::optional<std::string> customerId;
  std::vector<std::string> imageTrash;
  std::optional<Kva> kva;
  std::optional<std::string> trackingNumber;
  std::optional<std::string> deliveryService;
  std::optional<QuickModeCustomerInput> quickModeCustomer;
  bool operator==(const PendingSave&) const = default;
};
PendingSave pendingSave(const AddJobState& state, const JobFormInput& input, const Store& store);
// The customer typed into the quick-mode block: no number and no id until created.
Customer buildQuickModeCustomer(const QuickModeCustomerInput& input);

class AddJobBloc : public Bloc<AddJobEvent, AddJobState> {
 public:
  // printer: where labels go (the print dialog when none is given). Documents are
  // opened through openFile (platform/pdf/document_files.h).
  AddJobBloc(AddJobArgs args, AddJobRepositories repositories,
             std::shared_ptr<Printer> printer = nullptr, BlocOptions options = {});
  ~AddJobBloc() override;

  // Withdraws the open pad requests, then closes the container. Call this one, not the
  // base class's.
  void close();

  const AddJobRepositories& repositories() const { return repos_; }
  const Store& store() const { return store_; }

 protected:
  void onEvent(const AddJobEvent& event) override;

 private:
  struct OpenRequest;
  struct Requests;

  // add_job_bloc.cpp
  void loadData(const LoadData& e);
  void addJob(const AddJob& e);
  // basedOn: the stored job the edit is made on (the state's unless a conflict gave one).
  void editJob(const EditJob& e, const std::optional<Job>& basedOn = std::nullopt);
  void resolveConflict(bool keepMine);
  void deleteJob(const DeleteJob& e);
  void copyJob();
  void changeData(const ChangeData& e);
  void addErrorToList(const AddErrorToList& e);
  void reloadCustomer(const ReloadCustomer& e);
  void adoptCustomerRewrite();
  // A save refused because the job was changed meanwhile: says so and loads the
  // stored job.
  void reloadAfterRefusedSave(const JobChangedMeanwhile& refusal);
  void saveJobForm(const SaveJobForm& e);
  std::optional<StoragePlace> chooseStoragePlace(const std::optional<std::string>& group,
                                                 const std::optional<std::string>& currentJobId);
  // Emits the status; when the state already has it, goes through loaded first, so that
  // a second request of the same kind reaches the screen.
  void emitSignal(AddJobStateChanges changes);
  void emitError(const std::string& message, bool messageOverride);

  // add_job_signature.cpp
  void requestSignature(const RequestSignature& e);
  void processSignature(const ProcessSignature& e);
  void skipRequestSignature(const SkipRequestSignature& e);
  void cancelSignature(const CancelSignature& e);
  void withdrawSignature();
  void requestCode(const RequestCode& e);
  void codeArrived(const CodeArrived& e);
  void cancelCode(const CancelCode& e);
  void withdrawOpenRequests();
  // Withdraws one request: its subscription ends; with deleteDocument its document goes.
  void withdraw(OpenRequest& request, bool deleteDocument, const char* failureText);

  // add_job_history.cpp
  void addHistorie(const AddHistorie& e);
  void editHistorie(const EditHistorie& e);
  void removeHistorie(const RemoveHistorie& e);
  void addImagesToTrash(const AddImagesToTrash& e);
  void showHistorieImages(const ShowHistorieImages& e);
  void downloadImages(const DownloadImages& e);
  void notifyCustomer(const NotifyCustomer& e);
  void gotTrackingData(const GotTrackingData& e);

  // add_job_documents.cpp
  void buildDocument(const char* failureText,
                     const std::function<std::optional<std::string>()>& build,
                     std::optional<std::string> notice = std::nullopt);
  void loadKvaInfos(const LoadKvaInfos& e);
  void respondToThirdPartyKva(const RespondToThirdPartyKva& e);
  void loadInvoices(const LoadInvoices& e);
  void generateJobPdf(const GenerateJobPdf& e);
  void generateHistoriePdf(const GenerateHistoriePdf& e);
  void generateJobLables(const GenerateJobLables& e);
  void generateKvaPdf(const GenerateKvaPdf& e);
  void generateDeliveryNotePdf(const GenerateDeliveryNotePdf& e);

  AddJobRepositories repos_;
  Store store_;
  std::shared_ptr<Printer> printer_;
  // The pad requests this editor has open; shared with close() on another thread.
  std::shared_ptr<Requests> requests_;
  // A quick-mode customer created by a save that failed afterwards, with what was
  // typed for it: the next try with the same input uses it instead of creating the
  // customer again.
  std::optional<std::pair<Customer, Customer>> quickCustomerCreated_;
  // The save refused as changed elsewhere, until the user chose a version.
  struct PendingConflict {
    frame::SaveConflict<Job> records;
    EditJob event;
  };
  std::optional<PendingConflict> pendingConflict_;
};

}  // namespace korvanto
