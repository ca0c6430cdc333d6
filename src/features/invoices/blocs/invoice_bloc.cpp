/*
 * Turns the invoice list's events into states. Apart from the subscription, the handlers emit a
 * loading state first and then a result or an error, built by next() on a copy of the current
 * state. The first page is queued by loadTaxes once the rates are in, and later ones come from the
 * user or from the subscription. Two atomics link the queueing side to the handlers: the ticket
 * counter lets a waiting load see that a newer one exists, and the reload flag folds a burst of
 * messages into one reload.
 */
#include "features/invoices/blocs/invoice_bloc.h"

#include "components/list_paging.h"
#include "core/logger.h"
#include "pdf_api/pdf_api.h"
#include "platform/pdf/document_files.h"

namespace korvanto {

InvoiceBloc::InvoiceBloc(AddInvoiceRepositories repositories, Store store, BlocOptions options)
    : Bloc(InvoiceState{}, options),
      repositories_(std::move(repositories)),
      store_(std::move(store)) {}

InvoiceBloc::~InvoiceBloc() {
  // Closed here and not left to the base's destructor, which runs only after repositories_ and the
  // atomics the handlers use are already destroyed.
  close();
}

void InvoiceBloc::add(InvoiceListEvent event) {
  // Numbers start at 1, so 0 stays free for a load that never passed through here. With loads 4
  // and 5 queued, load 4 finds lastTicket_ at 5 and gives way.
  if (auto* load = std::get_if<LoadInvoice>(&event)) load->ticket = ++lastTicket_;
  Bloc::add(std::move(event));
}

bool InvoiceBloc::superseded(const LoadInvoice& e) const {
  return e.ticket != 0 && e.ticket < lastTicket_.load();
}

InvoiceState InvoiceBloc::next(InvoiceStatus status) const {
  // Page, search, offset and rates carry over. The two fields reset below announce one event each,
  // and a copy of them would open the customer view or report the file again.
  InvoiceState s = state();
  s.status = status;
  s.customerDialogData.reset();
  s.savedDocument.reset();
  return s;
}

void InvoiceBloc::onEvent(const InvoiceListEvent& event) {
  std::visit(overloaded{[this](const InvoiceSubscribe&) { subscribe(); },
                        [this](const LoadInvoice& e) { load(e); },
                        [this](const LoadInvoiceTaxes&) { loadTaxes(); },
                        [this](const InvoiceLoadCustomerDialog& e) { loadCustomer(e); },
                        [this](const PrintInvoices& e) { print(e); }},
             event);
}

void InvoiceBloc::subscribe() {
  // A closing payment writes two records: one reload serves both, as long as it has
  // not started yet.
  auto subscription = repositories_.invoice->invoice([this](const std::optional<Invoice>&) {
    // exchange hands back the old value: the first message finds false and queues a reload, the
    // following ones find true and leave.
    if (reloadQueued_.exchange(true)) return;
    const InvoiceState s = state();
    add(LoadInvoice{.offset = s.offset, .query = s.query, .realtime = true});
  });
  addSubscription([subscription]() mutable { subscription.cancel(); });
}

void InvoiceBloc::load(const LoadInvoice& e) {
  // Cleared before the query, not after it: a change that lands while the page is being read may
  // be missing from it and needs a reload of its own.
  if (e.realtime) reloadQueued_ = false;  // changes from now on reload again
  const InvoiceState current = state();
  // An empty text in the event is a search too and replaces the old one; only an absent one falls
  // back to the state's.
  const std::string query = e.query ? *e.query : current.query.value_or("");
  InvoiceState loading = next(InvoiceStatus::loading);
  // A newer load that names no search takes this one's.
  if (e.query) loading.query = e.query;
  // Emitted before the ticket test, because this is how the search of a load that gives way
  // reaches the state.
  emit(loading);
  if (superseded(e)) return;  // a keystroke came meanwhile: its load shows the page
  // Measured against the total of the last loaded page, since the new total is known only after
  // the query.
  const long long offset = clampPageOffset(e.offset, current.totalDocumentCount);
  try {
    auto page = repositories_.invoice->queryInvoices(query, offset);
    if (superseded(e)) return;  // drawn and replaced at once otherwise
    InvoiceState loaded = next(InvoiceStatus::loaded);
    loaded.data = std::move(page.items);
    loaded.totalDocumentCount = page.total;
    loaded.offset = offset;
    if (e.query) loaded.query = e.query;
    loaded.message.reset();
    emit(std::move(loaded));
  } catch (const std::exception& ex) {
    logger().e("Fehler beim Laden der Rechnungen ", ex);
    // The page shown before stays in data, as next() copies it.
    InvoiceState failed = next(InvoiceStatus::error);
    failed.message = ex.what();
    emit(std::move(failed));
  }
}

void InvoiceBloc::loadTaxes() {
  emit(next(InvoiceStatus::loading));
  try {
    auto taxes = repositories_.part->listTaxRates().items;
    // Still loading: the list becomes loaded with the page load queued below, which is skipped
    // when the rates fail.
    InvoiceState s = next(InvoiceStatus::loading);
    s.taxes = std::move(taxes);
    emit(std::move(s));
  } catch (const std::exception& ex) {
    logger().e("Fehler beim Laden der Steuersätze ", ex);
    InvoiceState failed = next(InvoiceStatus::error);
    failed.message = std::string("Fehler beim Laden der Steuersätze: ") + ex.what();
    emit(std::move(failed));
    return;
  }
  add(LoadInvoice{});
}

void InvoiceBloc::loadCustomer(const InvoiceLoadCustomerDialog& e) {
  emit(next(InvoiceStatus::loading));
  try {
    auto customer = repositories_.customer->getCustomerById(e.customerId);
    InvoiceState s = next(InvoiceStatus::openCustomerDialog);
    s.customerDialogData = std::move(customer);
    emit(std::move(s));
  } catch (const std::exception& ex) {
    logger().e("Fehler beim Laden eines Kunden in der Rechnungs Übersicht ", ex);
    InvoiceState failed = next(InvoiceStatus::error);
    failed.message = ex.what();
    emit(std::move(failed));
  }
}

void InvoiceBloc::print(const PrintInvoices& e) {
  emit(next(InvoiceStatus::loading));
  try {
    const auto invoices =
        repositories_.invoice->listInvoicesInDateRange(e.start, e.end, e.includeCancelled);
    const auto letter = repositories_.store->getLetterPaper(store_.pdfLetter);
    // Thrown inside the try, so an empty range ends in the same error state as a failed print,
    // with this text in the message's brackets.
    if (invoices.empty())
      throw std::runtime_error("Keine Rechnungen in dem angeforderten Zeitraum");
    const std::string file = PDFApi::generateInvoicePdf(invoices, store_, e.withLetterPaper, letter);
    openFile(file);
    // Back to loaded without a query, since the print left the page in data untouched.
    InvoiceState done = next(InvoiceStatus::loaded);
    done.savedDocument = file;
    emit(std::move(done));
  } catch (const std::exception& ex) {
    logger().e("Fehler beim Erstellen der Rechnungs PDF ", ex);
    InvoiceState failed = next(InvoiceStatus::error);
    failed.message = std::string("Fehler beim Erstellen der PDF (") + ex.what() + ")";
    emit(std::move(failed));
  }
}

std::shared_ptr<InvoiceBloc> startInvoiceBloc(AddInvoiceRepositories repositories, Store store) {
  auto bloc = std::make_shared<InvoiceBloc>(std::move(repositories), std::move(store));
  // No page load is queued here: loadTaxes adds it after the rates.
  bloc->add(LoadInvoiceTaxes{});
  bloc->add(InvoiceSubscribe{});
  return bloc;
}

}  // namespace korvanto
