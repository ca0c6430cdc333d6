#pragma once
// The dialogs of the job editor (and of the job list where it opens them). Each one is
// opened with open() over `parent`, reads the editor's state and sends the editor's
// events; its answer arrives once through `done` on the GUI thread (false when it was
// closed without one). Pages of other features come in through the context's seams.
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/unsaved_changes.h"
#include "features/jobs/blocs/job_add_bloc/add_job_bloc.h"
#include "packages/invoice_repository/models/invoice_request.h"

namespace korvanto {

// What an editor page knows besides its container: the shop, the signed-in user and
// the seams to pages of other features. Unset seams show "noch nicht verfügbar".
struct JobEditorContext {
  std::shared_ptr<AddJobBloc> bloc;
  Store store;
  MyUser user;
  std::vector<Worker> workers;
  // Calls `changed` with the shop's workers each time they change (made, edited or
  // removed anywhere), as long as `owner` lives; on the GUI thread.
  std::function<void(QObject* owner, std::function<void(const std::vector<Worker>&)> changed)>
      followWorkers;
  bool mobile = false;
  // mailto:, tel: and documents; default QDesktopServices (always called on the GUI thread).
  std::function<void(const QUrl&)> openUrl;
  // Create or edit a customer; `done` gets the customer this route saved (none when
  // it was left without saving).
  std::function<void(QWidget* from, std::optional<Customer> customer,
                     std::function<void(std::optional<Customer>)> done)>
      routeToCustomer;
  std::function<void(QWidget* from, std::function<void(std::optional<Device>)> done)> routeToDevice;
  std::function<void(QWidget* from, std::function<void(std::optional<Error>)> done)> routeToError;
  // A new invoice of these jobs with these positions; `closed` runs when it is gone.
  std::function<void(QWidget* from, const InvoiceRequest& request, std::function<void()> closed)>
      routeToInvoice;
  // An existing invoice.
  std::function<void(QWidget* from, const Invoice& invoice, std::function<void()> closed)>
      openInvoice;
  // A new maintenance contract for customer, device and IMEI.
  std::function<void(QWidget* from, const std::optional<Customer>& customer,
                     const std::optional<Device>& device, const std::string& imei,
                     std::function<void()> closed)>
      routeToMaintenance;
  // The parts inventory's delivery-note view of the supplier delivery a used piece came
  // with (by the piece's document id).
  std::function<void(QWidget* from, const std::string& individualPartId,
                     std::function<void()> closed)>
      routeToDeliveryNote;
  // Documents (receipt, labels, history, estimate, delivery note, invoice) and mails are
  // made from the stored job: the editor runs action at once when it holds nothing
  // unsaved, else it asks from `from` to save first and runs action once stored; nothing
  // on "Abbrechen" or a save that fails. Unset: action runs at once.
  std::function<void(QWidget* from, std::function<void()> action, SaveFirstFor made)> whenStored;
  // The save a dialog's answer asks for (its done(true), which makes the editor save) runs
  // action once stored: a document of what that dialog handed over. Nothing runs when the
  // save is refused or fails. Unset: action never runs.
  std::function<void(std::function<void()> action)> afterRequestedSave;
};

// action through whenStored (a context's), or at once without it.
inline void onStoredJob(const decltype(JobEditorContext::whenStored)& whenStored, QWidget* from,
                        std::function<void()> action, SaveFirstFor made = SaveFirstFor::document) {
  if (whenStored)
    whenStored(from, std::move(action), made);
  else
    action();
}

using DialogDone = std::function<void(bool)>;

// Tracking number and carrier; "Bestätigen" sends GotTrackingData with the state's save.
void showTrackingDialog(QWidget* parent, const JobEditorContext& context, DialogDone done);
// Assign or take back a loaner; true when the loaner changed.
void showLoanerDialog(QWidget* parent, const JobEditorContext& context, DialogDone done);
// "Leihgerät zurückgegeben?": true for "Zurückgegeben"; sends nothing.
void showLoanerNotReturnedDialog(QWidget* parent, const JobEditorContext& context, DialogDone done);
// Create (none) or edit an estimate of the open job; true when one was saved.
void showKVADialog(QWidget* parent, const JobEditorContext& context, std::optional<Kva> kva,
                   DialogDone done);
// The job's estimates; true when one was changed.
void showKVASelectionDialog(QWidget* parent, const JobEditorContext& context, DialogDone done);
// The job's invoices or a new one.
void showInvoiceSelectionDialog(QWidget* parent, const JobEditorContext& context, DialogDone done);
// Answer a partner workshop's estimate (accept, decline, later).
void showExternalKVADialog(QWidget* parent, const JobEditorContext& context, DialogDone done);
// Hand the device over to a partner workshop; true when the hand-over was saved.
void showThirdPartyDialog(QWidget* parent, const JobEditorContext& context, DialogDone done);
// The pieces used in the job; true after "Bestätigen".
void showPartDialog(QWidget* parent, const JobEditorContext& context, DialogDone done);
// The repair price set by hand; `closed` runs however it closed.
void showJobSumDialog(QWidget* parent, const JobEditorContext& context,
                      std::function<void()> closed);

}  // namespace korvanto
