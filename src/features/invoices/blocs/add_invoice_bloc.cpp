/*
 * Turns the events of an invoice form into repository calls and new states: onEvent picks a
 * handler, which changes a copy of the current state and emits it. Work that can take time mostly
 * emits a loading state first, reads state() again for its result, and ends in fail when something
 * throws. Loading an invoice is followed by a LoadPayments event, a successful save by a
 * SendInvoiceEmail event. An invoice held in the state locks its lines and dates. pending_ carries
 * an interrupted save over to the next AddInvoice, which finishes it instead of starting another.
 */
#include "features/invoices/blocs/add_invoice_bloc.h"

#include <algorithm>

#include "core/logger.h"
#include "mail_senders/mail_senders.h"
#include "packages/invoice_repository/utils/calculate_invoice_sum_and_taxes.h"
#include "pdf_api/pdf_api.h"
#include "platform/pdf/document_files.h"

namespace korvanto {

AddInvoiceState AddInvoiceState::inital(const std::optional<Invoice>& invoice,
                                        std::vector<Tax> taxes, bool b2b,
                                        std::optional<std::vector<Job>> job) {
  AddInvoiceState s;
  s.invoice = invoice;
  s.taxes = std::move(taxes);
  s.job = std::move(job);
  s.b2b = b2b;
  // Without an invoice only the taxes, the jobs and the kind are set; every other field keeps its
  // default.
  if (!invoice) return s;
  s.customerText = invoice->customer.toString();
  s.taxIdText = invoice->taxID;
  s.freeText = invoice->freeText;
  s.headerText = invoice->header.value_or("");
  s.customer = invoice->customer;
  // The stored kind replaces the b2b argument, so the false that loadInvoice passes along with an
  // id has no effect on the result.
  s.b2b = invoice->b2b;
  s.date = invoice->date;
  s.enableDeliveryDate = invoice->deliveryDate.has_value();
  s.deliveryDate = invoice->deliveryDate;
  s.positions = invoice->positions;
  return s;
}

// Gives the day to show, and invoiceDraft stores the same one. Switched off, there is none, even
// if a day is still held. A picked day is returned unchanged. Otherwise the invoice date counts
// without its time: 14 March 15:30 local becomes 14 March 00:00.
std::optional<DateTime> AddInvoiceState::shownDeliveryDate() const {
  if (!enableDeliveryDate) return std::nullopt;
  if (deliveryDate) return deliveryDate;
  // The invoice's day, as a picked day is: at midnight.
  const DateTime day = date.toLocal();
  return DateTime::local(day.year(), day.month(), day.day());
}

// Prepares proposed lines for the form: a line without a rate gets the first rate of the list,
// then the lines are sorted by number and priced. The rates must be there before withQuotedPrices
// runs, since it works out the other price from them.
std::vector<InvoicePosition> withShopRates(std::vector<InvoicePosition> positions,
                                           const std::vector<Tax>& taxes) {
  for (auto& p : positions) {
    if (p.tax) continue;
    // Checked only at a line that needs a rate, so an empty list is accepted when every line
    // brings its own. loadInvoice turns the exception into an error state.
    if (taxes.empty()) throw std::runtime_error("Es ist kein Steuersatz angelegt");
    p.tax = taxes.front().tax;
  }
  std::stable_sort(positions.begin(), positions.end(),
                   [](const auto& a, const auto& b) { return a.number < b.number; });
  // A price proposed for a job comes as it was quoted, gross or net: at the line's rate it
  // gets the other, so that either kind of invoice bills it.
  return withQuotedPrices(std::move(positions));
}

// Counts on from the highest number without rounding: 10 and 25 give 35, no lines give 10. The
// order of the lines does not matter.
long long nextPositionNumber(const std::vector<InvoicePosition>& positions) {
  long long highest = 0;
  for (const auto& p : positions) highest = std::max(highest, p.number);
  return highest + 10;
}

// The form starts without taxes; they arrive with LoadTaxes or LoadInvoiceById.
AddInvoiceBloc::AddInvoiceBloc(bool b2b, AddInvoiceRepositories repositories, Store store,
                               BlocOptions options)
    : Bloc(AddInvoiceState::inital(std::nullopt, {}, b2b), options),
      repositories_(std::move(repositories)),
      store_(std::move(store)) {}

AddInvoiceBloc::~AddInvoiceBloc() {
  // Called here because the members of this class still exist at this point; they are gone by the
  // time the base destructor runs.
  close();
}

void AddInvoiceBloc::onEvent(const InvoiceEvent& event) {
  // std::visit needs a match for each alternative, so a new kind of event does not compile until
  // it has a handler here.
  std::visit(overloaded{[this](const LoadTaxes&) { loadTaxes(); },
                        [this](const LoadInvoiceById& e) { loadInvoice(e); },
                        [this](const InvoiceChangeData& e) { changeData(e); },
                        [this](const LoadPayments&) { loadPayments(); },
                        [this](const InvoiceReloadCustomer& e) { reloadCustomer(e); },
                        [this](const EditPosition& e) { editPosition(e); },
                        [this](const RemovePosition& e) { removePosition(e); },
                        [this](const GenerateInvoicePdf& e) { generatePdf(e); },
                        [this](const OpenInvoiceInLexoffice&) { openInLexoffice(); },
                        [this](const AddInvoice& e) { addInvoice(e); },
                        [this](const SendInvoiceEmail& e) { sendEmail(e); },
                        [this](const AddInvoicePayment& e) { addPayment(e); },
                        [this](const StornoInvoice&) { storno(); },
                        [this](const CheckInvoiceSave&) { checkSave(); }},
             event);
}

// Builds on state(), so what the user entered survives the error; only the status, the message and
// its override flag change. logText goes to the log alone, message to the state alone.
void AddInvoiceBloc::fail(const char* logText, const std::exception& error, std::string message,
                          bool override) {
  logger().e(logText, error);
  auto next = state();
  next.status = AddInvoiceStatus::error;
  next.message = std::move(message);
  next.messageOverride = override;
  emit(std::move(next));
}

std::vector<Tax> AddInvoiceBloc::readTaxes() {
  return repositories_.part->listTaxRates().items;
}

void AddInvoiceBloc::loadTaxes() {
  try {
    auto taxes = readTaxes();
    auto next = state();
    next.taxes = std::move(taxes);
    next.messageOverride = false;
    // The status stays as it was: this event may arrive while the form is in use.
    emit(std::move(next));
  } catch (const std::exception& e) {
    fail("Error loading tax Rates ", e, std::string("Fehler beim Laden der Steuersätze ") + e.what(),
         true);
  }
}

// The first source present wins: a whole invoice, then an id, then proposed lines. The first two
// replace the entire state. With none of them the state stays loading until loadPayments sets it
// to loaded.
void AddInvoiceBloc::loadInvoice(const LoadInvoiceById& e) {
  auto loading = state();
  loading.status = AddInvoiceStatus::loading;
  loading.messageOverride = false;
  emit(loading);
  try {
    auto taxes = readTaxes();
    if (e.invoice) {
      emit(AddInvoiceState::inital(e.invoice, std::move(taxes)));
    } else if (e.invoiceId) {
      emit(AddInvoiceState::inital(repositories_.invoice->getInvoiceById(*e.invoiceId),
                                   std::move(taxes), false, e.job));
    } else if (e.positions) {
      // Starts from the current state, not from inital, so the kind given to the constructor is
      // kept for a new invoice.
      auto next = state();
      next.status = AddInvoiceStatus::loaded;
      // Must come before taxes is moved into the state below, or the lines would find an emptied
      // list.
      next.positions = withShopRates(*e.positions, taxes);
      next.customerText = e.customer ? e.customer->toString() : "";
      next.customer = e.customer;
      next.job = e.job;
      next.taxes = std::move(taxes);
      next.messageOverride = false;
      emit(std::move(next));
    }
  } catch (const std::exception& ex) {
    fail("Error loading invoice ", ex, std::string("Fehler beim Laden der Rechnung ") + ex.what(),
         true);
    // Leaves the error standing: without an invoice loadPayments would emit loaded over it.
    return;
  }
  add(LoadPayments{});
}

void AddInvoiceBloc::changeData(const InvoiceChangeData& e) {
  auto next = state();
  next.status = AddInvoiceStatus::loaded;
  next.messageOverride = false;
  if (next.invoice) {  // a stored invoice is read-only
    emit(std::move(next));
    return;
  }
  next.customer = e.customer.apply(next.customer);
  // Only a real change of kind touches the lines; the same value sent again leaves their prices
  // alone.
  if (e.b2b && *e.b2b != next.b2b) {
    next.b2b = *e.b2b;
    // The kind decides which price counts: a line typed with the other one keeps it.
    for (auto& p : next.positions) p = p.withBothPrices();
  }
  if (e.date) next.date = *e.date;
  if (e.enableDeliveryDate) next.enableDeliveryDate = *e.enableDeliveryDate;
  // True only for an explicit false; an absent value takes the other branch. Switching off drops
  // the picked day, so switching on again without a new one shows the invoice date.
  if (e.enableDeliveryDate == false)
    next.deliveryDate.reset();
  else
    next.deliveryDate = e.deliveryDate.apply(next.deliveryDate);
  emit(std::move(next));
}

void AddInvoiceBloc::loadPayments() {
  const auto current = state();
  // Nothing is fetched for an unsaved invoice or one with a lexInvoiceId; this path only ends the
  // loading state.
  if (!current.invoice || current.invoice->lexInvoiceId) {
    auto next = current;
    next.status = AddInvoiceStatus::loaded;
    next.messageOverride = false;
    emit(std::move(next));
    return;
  }
  // An empty list counts as loaded too, because only a missing value leads to a fetch.
  if (current.invoice->payments) return;
  auto loading = current;
  loading.status = AddInvoiceStatus::loading;
  loading.messageOverride = false;
  emit(loading);
  try {
    auto payments = repositories_.invoice->getInvoicePayments(current.invoice->id);
    auto next = state();
    next.status = AddInvoiceStatus::loaded;
    if (next.invoice) next.invoice->payments = std::move(payments);
    emit(std::move(next));
  } catch (const std::exception& e) {
    fail("Fehler beim Laden der Zahlungen ", e,
         std::string("Fehler beim Laden der Zahlungen ") + e.what(), true);
  }
}

void AddInvoiceBloc::reloadCustomer(const InvoiceReloadCustomer& e) {
  auto loading = state();
  loading.status = AddInvoiceStatus::loading;
  loading.messageOverride = false;
  emit(loading);
  try {
    auto customer = repositories_.customer->getCustomerById(e.customerId);
    auto next = state();
    next.status = AddInvoiceStatus::loaded;
    // Replaces the customer of the state, not the one inside the invoice. sendEmail takes the
    // address from here, so a reloaded address also counts for a stored invoice.
    next.customer = std::move(customer);
    emit(std::move(next));
  } catch (const std::exception& ex) {
    fail("Fehler beim Neuladen eines Rechnungskunden ", ex,
         std::string("Fehler beim Neuladen des Rechnungskunden ") + ex.what(), true);
  }
}

void AddInvoiceBloc::editPosition(const EditPosition& e) {
  auto next = state();
  if (next.invoice) return;  // the lines of a stored invoice stay as they are
  // An index beyond the end appends instead of failing: index 5 with three lines adds a fourth.
  if (e.index && *e.index < next.positions.size())
    next.positions[*e.index] = e.position.withBothPrices();
  else
    next.positions.push_back(e.position.withBothPrices());
  // The edited line can move, so an index held from before is no longer valid: with 10, 20, 30,
  // renumbering the first to 25 gives 20, 25, 30 and puts it at index 1.
  std::stable_sort(next.positions.begin(), next.positions.end(),
                   [](const auto& a, const auto& b) { return a.number < b.number; });
  // The quoted lines beside it still add up to their quote.
  next.positions = withQuotedPrices(std::move(next.positions));
  next.status = AddInvoiceStatus::loaded;
  next.messageOverride = false;
  emit(std::move(next));
}

// Saves nothing; it publishes the gross total for the form to judge. The round goes up by one each
// time, so two checks with the same total still give different states.
void AddInvoiceBloc::checkSave() {
  auto next = state();
  const int round = next.saveCheck ? next.saveCheck->round + 1 : 1;
  next.saveCheck = AddInvoiceState::SaveCheck{round, invoiceTotals(next.b2b, next.positions).gross};
  emit(std::move(next));
}

void AddInvoiceBloc::removePosition(const RemovePosition& e) {
  auto next = state();
  // An index that no longer exists is ignored. The remaining lines keep their numbers: 10, 20, 30
  // without the second stays 10, 30.
  if (next.invoice || e.index >= next.positions.size()) return;
  next.positions.erase(next.positions.begin() + static_cast<std::ptrdiff_t>(e.index));
  next.positions = withQuotedPrices(std::move(next.positions));
  next.messageOverride = false;
  emit(std::move(next));
}

void AddInvoiceBloc::generatePdf(const GenerateInvoicePdf& e) {
  auto loading = state();
  loading.status = AddInvoiceStatus::loading;
  loading.messageOverride = false;
  // Cleared before the work starts, so a failed run does not leave the path of an earlier document
  // in the state.
  loading.savedDocument.reset();
  emit(loading);
  try {
    const auto invoice = loading.invoice;
    if (!invoice) throw std::runtime_error("Die Rechnung ist noch nicht gespeichert");
    std::string file;
    // The PDF is fetched only if the invoice has a lexInvoiceId and the event asks for the
    // accounting one; in all other cases it is drawn here from the stored invoice.
    if (invoice->lexInvoiceId && e.accounting) {
      const auto bytes = repositories_.invoice->getLexofficeInvoicePdf(*invoice->lexInvoiceId);
      if (!bytes) throw std::runtime_error("Lexware Office hat keine PDF geliefert");
      file = saveDocument("Rechnung_" + invoice->invoiceNumber + ".pdf", *bytes);
    } else {
      const auto letter = repositories_.store->getLetterPaper(store_.pdfLetter);
      file = PDFApi::generateInvoicePdf({*invoice}, store_, e.withLetterPaper, letter);
    }
    // Comes before the loaded state: if opening throws, the catch reports it and savedDocument
    // stays empty.
    openFile(file);
    auto next = state();
    next.status = AddInvoiceStatus::loaded;
    next.savedDocument = file;
    emit(std::move(next));
  } catch (const std::exception& ex) {
    fail("Fehler beim Erstellen der Rechnungs PDF ", ex,
         std::string("Fehler beim Erstellen der PDF (") + ex.what() + ")", true);
  }
}

void AddInvoiceBloc::openInLexoffice() {
  const auto current = state();
  if (current.invoice && current.invoice->lexInvoiceId)
    repositories_.invoice->openInvoiceInLexoffice(*current.invoice->lexInvoiceId);
  auto next = current;
  next.status = AddInvoiceStatus::loaded;
  next.messageOverride = false;
  emit(std::move(next));
}

// Combines the lines, dates, kind and customer of the state with the texts of the event. It does
// not insist on a customer; addInvoice checks that beforehand.
Invoice invoiceDraft(const AddInvoiceState& current, const AddInvoice& e) {
  Invoice invoice;
  invoice.invoiceNumber = "";
  invoice.date = current.date;
  invoice.deliveryDate = current.shownDeliveryDate();
  if (current.customer) {
    invoice.customer = *current.customer;
    invoice.customerId = current.customer->id;
  }
  invoice.positions = current.positions;
  // The sums are worked out from the lines at this moment, by the kind of invoice, and not taken
  // from an earlier checkSave.
  const InvoiceTotals totals = invoiceTotals(current.b2b, current.positions);
  invoice.sumBrutto = totals.gross;
  invoice.sumNetto = totals.net;
  invoice.tax = 19;
  invoice.header = e.header;
  invoice.freeText = e.freeText;
  invoice.b2b = current.b2b;
  invoice.taxID = e.taxId;
  // Without jobs jobIds stays unset rather than becoming an empty list.
  if (current.job && !current.job->empty()) {
    invoice.jobIds.emplace();
    for (const auto& j : *current.job) invoice.jobIds->push_back(j.id);
  }
  return invoice;
}

void AddInvoiceBloc::addInvoice(const AddInvoice& e) {
  const auto current = state();
  // One invoice per save: a repeated save (double click, Enter, queued) of an invoice
  // already held makes nothing, unless that invoice's save has to be finished.
  if (current.invoice && !pending_) {
    logger().t("save of a stored invoice ignored");
    return;
  }
  auto loading = current;
  loading.status = AddInvoiceStatus::loading;
  loading.messageOverride = false;
  emit(loading);
  try {
    Invoice stored;
    if (pending_) {
      // The empty invoice is only a placeholder: what is continued is the progress in pending_,
      // and no new draft is built from the form.
      stored = repositories_.invoice->createInvoice(Invoice{}, e.draft.value_or(false), e.vatFree,
                                                    *pending_);
    } else {
      if (!current.customer) throw std::runtime_error("Es muss ein Kunde ausgewählt werden");
      const Invoice invoice = invoiceDraft(current, e);
      stored = repositories_.invoice->createInvoice(invoice, e.draft.value_or(false), e.vatFree);
    }
    // Cleared only after createInvoice has returned. Should the retry throw, pending_ is still
    // set, or replaced by newer progress, and the next save continues from there.
    pending_.reset();
    auto next = state();
    next.status = AddInvoiceStatus::saved;
    next.invoice = stored;
    next.unfinished.reset();
    next.message.reset();
    emit(std::move(next));
  } catch (const InvoiceCreateError& ex) {
    // Numbered, maybe stored: the next save finishes this invoice, never a new one.
    pending_ = ex.progress();
    logger().e("Fehler beim Erstellen einer Rechnung ", ex);
    auto next = state();
    next.status = AddInvoiceStatus::error;
    // With the stored invoice in the state its lines are locked, yet the next save passes the
    // check at the top because pending_ is set.
    if (pending_->stored) next.invoice = *pending_->stored;
    next.unfinished = ex.what();
    next.message = std::string(ex.what()) + ". Speichern Sie erneut, um fortzufahren.";
    next.messageOverride = true;
    emit(std::move(next));
    return;
  } catch (const std::exception& ex) {
    fail("Fehler beim Erstellen einer Rechnung ", ex, ex.what(), false);
    return;
  }
  // Mail only once the invoice is stored: a failed save keeps its own message.
  add(SendInvoiceEmail{store_, true});
}

void AddInvoiceBloc::sendEmail(const SendInvoiceEmail& e) {
  auto loading = state();
  loading.status = AddInvoiceStatus::loading;
  loading.messageOverride = false;
  emit(loading);
  // Refers into the local copy, so the states emitted further down do not change it.
  const auto& invoice = loading.invoice;
  const bool address =
      loading.customer && loading.customer->email && !loading.customer->email->empty();
  // An unfinished invoice is not mailed even if it is already stored; its save has to be completed
  // first.
  if (!invoice || !address || invoice->lexInvoiceId || loading.unfinished) {
    auto next = state();
    next.status = AddInvoiceStatus::error;
    next.message = "E-Mail wurde nicht versendet";
    next.messageOverride = true;
    emit(std::move(next));
    return;
  }
  // Only the mail that follows a save stops here, with a notice instead of an error. A mail the
  // user asked for goes on, and a failure is reported by the catch.
  if (e.automatic && !mailServerSetUp(e.store.customSMTP)) {
    auto next = state();
    next.status = AddInvoiceStatus::loaded;
    next.notice = noMailServerNoticeOnce();
    emit(std::move(next));
    return;
  }
  try {
    const auto letter = repositories_.store->getLetterPaper(store_.pdfLetter);
    // The letter paper is used whenever there is one; in generatePdf the event decides.
    const std::string file =
        PDFApi::generateInvoicePdf({*invoice}, store_, letter.has_value(), letter);
    sendInvoiceEmail(e.store.invoiceEmail, invoice, loading.customer, e.store, e.store.customSMTP,
                     file);
    auto next = state();
    next.status = AddInvoiceStatus::send;
    emit(std::move(next));
  } catch (const std::exception& ex) {
    fail("Fehler beim Versenden der Rechnung per E-Mail ", ex,
         mailFailureText("Die Rechnung", ex.what()), true);
  }
}

void AddInvoiceBloc::addPayment(const AddInvoicePayment& e) {
  auto loading = state();
  loading.status = AddInvoiceStatus::loading;
  loading.messageOverride = false;
  emit(loading);
  try {
    const auto stored = repositories_.invoice->addInvoicePayment(e.payment, e.close);
    auto next = state();
    next.status = AddInvoiceStatus::saved;
    if (next.invoice) {
      auto payments = next.invoice->payments.value_or(std::vector<InvoicePayment>{});
      // Appends the record the repository returned, not the one from the event.
      payments.push_back(stored);
      next.invoice->payments = std::move(payments);
      // Set in both directions: a closing payment makes it false, any other makes it true.
      next.invoice->open = !e.close;
    }
    emit(std::move(next));
  } catch (const std::exception& ex) {
    fail("Fehler beim Speichern einer Zahlung ", ex,
         std::string("Fehler beim Speichern der Zahlung (") + ex.what() + ")", true);
  }
}

void AddInvoiceBloc::storno() {
  auto loading = state();
  loading.status = AddInvoiceStatus::loading;
  loading.messageOverride = false;
  emit(loading);
  try {
    if (!loading.invoice) throw std::runtime_error("Die Rechnung ist noch nicht gespeichert");
    const DateTime when = repositories_.invoice->stornoInvoice(*loading.invoice);
    auto next = state();
    next.status = AddInvoiceStatus::saved;
    // Relies on the check of loading.invoice above: the invoice must not leave the state during
    // the repository call.
    next.invoice->open = false;
    next.invoice->storno = when;
    emit(std::move(next));
  } catch (const std::exception& ex) {
    fail("Fehler beim Stornieren der Rechnung ", ex,
         std::string("Fehler beim Stornieren der Rechnung (") + ex.what() + ")", true);
  }
}

}  // namespace korvanto
