// Cost estimates, partner estimates, invoices and the job's documents.
#include <functional>
#include <map>
#include <stdexcept>

#include "core/logger.h"
#include "features/jobs/blocs/job_add_bloc/add_job_bloc.h"
#include "pdf_api/pdf_api.h"
#include "platform/pdf/document_files.h"

namespace korvanto {

namespace add_job_documents {

// Serves the editor's requests for estimates, invoices and printed documents. A handler emits
// loading, reads the state, has a repository or PDFApi do the work and emits the result; a thrown
// exception is logged and shown through emitError. Most documents pass their work to buildDocument
// as a callback, while the delivery note runs its own sequence because a failure there also has to
// undo state. The require functions turn a missing job or customer into an exception whose German
// text ends up in the message shown. They return references into the state passed in, so callers
// keep a local copy alive for as long as they use the result.
const Job& requireJob(const AddJobState& s) {
  if (!s.job) throw std::runtime_error("Es ist kein gespeicherter Auftrag geladen");
  return *s.job;
}
const Customer& requireCustomer(const AddJobState& s) {
  if (!s.customer) throw std::runtime_error("Es ist kein Kunde ausgewählt");
  return *s.customer;
}

}  // namespace add_job_documents

void AddJobBloc::loadKvaInfos(const LoadKvaInfos& e) {
  emit(state().copyWith({.status = AddJobStatus::loading}));
  // Chosen once for both ways out, so a new job and a stored one end in the same status for the
  // same showDialog.
  const AddJobStatus done = e.showDialog ? AddJobStatus::showKvaDialog : AddJobStatus::loaded;
  try {
    if (!state().job) {
      // A new job has no estimates yet: the screen opens the estimate dialog.
      emit(state().copyWith({.status = done}));
      return;
    }
    // Works on a copy: only kvaData is replaced by the freshly listed estimates, and the state
    // keeps its old job if the listing throws.
    Job job = *state().job;
    job.kvaData = repos_.kva->listJobKvas(job.id).items;
    emit(state().copyWith({.status = done, .job = job}));
  } catch (const std::exception& ex) {
    logger().e("Fehler beim Laden der KVA Infos ", ex);
    emitError(std::string("Fehler beim Laden der Kostenvoranschläge (") + ex.what() + ")", true);
  }
}

void AddJobBloc::respondToThirdPartyKva(const RespondToThirdPartyKva& e) {
  emit(state().copyWith({.status = AddJobStatus::loading}));
  try {
    // job below is a reference into this copy and is read again after the repository call, so the
    // copy has to outlive it.
    const AddJobState s = state();
    const Job& job = add_job_documents::requireJob(s);
    if (!s.externalKva) throw std::runtime_error("Es liegt kein Partner Kostenvoranschlag vor");
    Job answered = repos_.job->changeThirdPartyKvaStatus(job, s.externalKva->copyWith(e.accepted),
                                                         e.accepted, store_);
    // The job returned by the repository replaces the one in the state, so the estimates already
    // listed with the old job are carried over to it.
    answered.kvaData = job.kvaData;
    emit(state().copyWith({.status = AddJobStatus::saved, .job = answered}));
  } catch (const std::exception& ex) {
    logger().e("Fehler beim Antworten auf eine Third Party KVA im Auftrag ", ex);
    emitError(std::string("Fehler beim Speichern der Antwort (") + ex.what() + ")", true);
  }
}

void AddJobBloc::loadInvoices(const LoadInvoices& e) {
  emit(state().copyWith({.status = AddJobStatus::loading}));
  try {
    const AddJobState s = state();
    const Job& job = add_job_documents::requireJob(s);
    std::vector<Invoice> invoices = repos_.invoice->listAllJobInvoices(job.id);
    std::vector<InvoicePosition> positions;
    // Positions are generated only while the job has no invoice. With two invoices the dialog gets
    // those two and an empty position list; with none it gets an empty invoice list and the
    // generated positions. The device is therefore required only in the second case, and a job
    // with invoices opens without one.
    if (invoices.empty()) {
      if (!s.device) throw std::runtime_error("Es ist kein Gerät ausgewählt");
      // Hands over the device already held in the state, keyed by its id.
      std::map<std::string, Device> devices{{s.device->id, *s.device}};
      positions = repos_.job->generateInvoicePositionsJob({job}, e.showIMEI, &devices);
    }
    emit(state().copyWith(
        {.status = AddJobStatus::showInvoiceDialog, .invoices = invoices, .positions = positions}));
  } catch (const std::exception& ex) {
    logger().e("Fehler beim Laden der Rechnungen im Auftrag ", ex);
    emitError(std::string("Fehler beim Laden der Rechnungen (") + ex.what() + ")", true);
  }
}

// Emits loading, builds and saves the document, opens it, emits loaded; a failure is
// logged with the text and shown as the PDF failure.
void AddJobBloc::buildDocument(const char* failureText,
                               const std::function<std::optional<std::string>()>& build,
                               std::optional<std::string> notice) {
  emit(state().copyWith({.status = AddJobStatus::loading}));
  try {
    // The callback runs right here inside the try, so whatever its checks, downloads or PDF calls
    // throw is handled below. An empty result means there is no file to open, as with labels.
    const std::optional<std::string> file = build();
    if (file) openFile(*file);  // posted to the GUI thread, not waited for
    // The page says where the file went.
    emit(state().copyWith(
        {.status = AddJobStatus::loaded, .savedDocument = file, .documentNotice = notice}));
  } catch (const std::exception& ex) {
    logger().e(failureText, ex);
    emitError(std::string("Fehler beim Erstellen der PDF (") + ex.what() + ")", true);
  }
}

void AddJobBloc::generateJobPdf(const GenerateJobPdf& e) {
  buildDocument("Fehler beim Erstellen der PDF im Auftrag ", [&]() -> std::optional<std::string> {
    const AddJobState s = state();
    const Job& job = add_job_documents::requireJob(s);
    const Customer& customer = add_job_documents::requireCustomer(s);
    if (!s.device) throw std::runtime_error("Es ist kein Gerät ausgewählt");
    JobPdfExtras extras;
    // Each signature is fetched on its own and only if its id is set: a job signed at creation but
    // not yet at completion gets createdImageBytes alone.
    if (!job.signatureIDCreated.empty())
      extras.createdImageBytes = repos_.job->downloadSignature(job.signatureIDCreated);
    if (!job.signatureIDFinished.empty())
      extras.finishedImageBytes = repos_.job->downloadSignature(job.signatureIDFinished);
    extras.loaner = s.loaner;
    const auto letterPaper = repos_.store->getLetterPaper(store_.pdfLetter);
    return PDFApi::generateJobPdf(job, customer, *s.device, e.withLetterPaper, letterPaper, store_,
                                  extras);
  });
}

void AddJobBloc::generateHistoriePdf(const GenerateHistoriePdf& e) {
  // The paper shows the stored history; what the editor holds beside it is said, so that
  // it is not missed on the paper without a word.
  std::optional<std::string> notice;
  // Compared before buildDocument starts. A job without a stored history counts as one with an
  // empty list, so an empty editor list gives no notice, while a single unsaved entry does.
  if (const AddJobState& s = state();
      s.job && s.jobHistorie != s.job->historie.value_or(std::vector<JobHistorie>{}))
    notice = kHistoryPrintedAsStored;
  buildDocument(
      "Fehler beim Erstellen der Historien PDF im Auftrag ",
      [&]() -> std::optional<std::string> {
        const AddJobState s = state();
        const Job& job = add_job_documents::requireJob(s);
        const Customer& customer = add_job_documents::requireCustomer(s);
        const auto letterPaper = repos_.store->getLetterPaper(store_.pdfLetter);
        std::vector<std::string> ids;
        // Gathers the picture ids of all stored entries for one download: entries with 2, 0 and 3
        // pictures give five ids in entry order. Without ids the download is skipped.
        for (const auto& entry : job.historie.value_or(std::vector<JobHistorie>{}))
          ids.insert(ids.end(), entry.imageIDs.begin(), entry.imageIDs.end());
        const std::map<std::string, std::string> images =
            ids.empty() ? std::map<std::string, std::string>{}
                        : repos_.job->downloadHistorieImages(ids);
        return PDFApi::generateHistoriePdf(job, customer, e.withLetterPaper, letterPaper, store_,
                                           images);
      },
      notice);
}

void AddJobBloc::generateKvaPdf(const GenerateKvaPdf& e) {
  buildDocument(
      "Fehler beim Erstellen der KVA PDF im Auftrag ", [&]() -> std::optional<std::string> {
        const AddJobState s = state();
        const Job& job = add_job_documents::requireJob(s);
        const Customer& customer = add_job_documents::requireCustomer(s);
        Kva kva = e.kva;
        // Without asStored the estimate from the event is printed as it came, even if it was never
        // saved.
        if (e.asStored) {
          const std::optional<Kva> stored =
              e.kva.id ? std::optional<Kva>(repos_.kva->getKvaById(*e.kva.id))
                       : repos_.kva->getMostRecentKva(job.id);
          // Only the lookup of the job's newest estimate can come back empty here; the lookup by
          // id is always wrapped as a value.
          if (!stored) throw std::runtime_error("Der Kostenvoranschlag ist nicht gespeichert");
          kva = *stored;
        }
        const auto letterPaper = repos_.store->getLetterPaper(store_.pdfLetter);
        return PDFApi::generateKvaPdf(kva, job, customer, store_, e.withLetterPaper, letterPaper);
      });
}

void AddJobBloc::generateDeliveryNotePdf(const GenerateDeliveryNotePdf& e) {
  // Taken before loading is emitted. The job reference below points into this copy, and the
  // failure path reads the stored delivery note from it.
  const AddJobState before = state();
  emit(before.copyWith({.status = AddJobStatus::loading}));
  try {
    const Job& job = add_job_documents::requireJob(before);
    if (!before.deliveryNote) throw std::runtime_error("Es ist kein Lieferschein angelegt");
    // Tests whether a PIN is present, not its value: a PIN of 0 prints as "0", a missing one as an
    // empty text.
    const std::string pin = before.pin ? std::to_string(*before.pin) : "";
    const std::string file =
        PDFApi::generateDeliveryNote(*before.deliveryNote, job, pin,
                                     before.deliveryNote->deliveryNoteFreetext, store_, e.user);
    openFile(file);
    AddJobStateChanges done{.status = AddJobStatus::loaded, .savedDocument = file};
    // The notice is added only when no partner portal is configured; otherwise documentNotice
    // stays unset in this change.
    if (!PDFApi::partnerPortalConfigured())
      done.documentNotice =
          "Das Partnerportal ist nur auf diesem Computer erreichbar. Der Lieferschein nennt "
          "dem Partner die PIN und wie sich der Auftrag hier im Partnerportal öffnet; einen "
          "Link und QR-Code für das Internet hat er nicht.";
    emit(state().copyWith(done));
  } catch (const std::exception& ex) {
    logger().e("Fehler beim Erstellen der Lieferschein PDF im Auftrag ", ex);
    // No document, no delivery note: the next save must not record one that does not exist.
    emit(state().copyWith({.deliveryNote = Patch<DeliveryNote>(
                               before.job ? before.job->deliveryNote : std::nullopt)}));
    // Comes after the delivery note has been put back, so the state is already corrected when the
    // error is emitted.
    emitError(std::string("Fehler beim Erstellen der PDF (") + ex.what() + ")", true);
  }
}

void AddJobBloc::generateJobLables(const GenerateJobLables& e) {
  buildDocument("Fehler beim Drucken der Etiketten im Auftrag ",
                [&]() -> std::optional<std::string> {
                  const AddJobState s = state();
                  // Job and customer are checked while the arguments are evaluated, so a missing
                  // one throws before anything is printed. printer_ is dereferenced and must be
                  // set by then.
                  PDFApi::generateJobLabelPdf(add_job_documents::requireJob(s),
                                              add_job_documents::requireCustomer(s), e.branch,
                                              store_, e.withPickupSlip, *printer_);
                  return std::nullopt;  // printed, nothing to open
                });
}

}  // namespace korvanto
