// Reading invoices and working out their state from payments, closing and
// cancellation records; the invoice numbers; the realtime stream.
#include "packages/invoice_repository/appwrite_invoice_repository.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/cache.h"
#include "core/logger.h"
#include "core/store_context.h"

namespace korvanto {

namespace Query = backend::Query;

namespace invoice_reads {

// The entity reads the stored document and the invoice is made from it. An exception raised on the
// way is left to the caller; the realtime stream depends on that to tell invoices from other
// records.
Invoice readInvoice(const Json& document) {
  return Invoice::fromEntity(InvoiceEntity::fromJson(document));
}

// An exception from one document ends the whole read; there is no partial list.
std::vector<Invoice> readInvoices(const std::vector<Json>& documents) {
  std::vector<Invoice> out;
  out.reserve(documents.size());
  for (const auto& d : documents) out.push_back(readInvoice(d));
  return out;
}

// A whole number may arrive as a float: 41.0 counts as 41, while 41.5, a text or a missing field
// throws. The isfinite test is needed because infinity equals its own floor and would otherwise
// reach the cast.
long long counterOf(const Json& store) {
  auto it = store.find("invoiceNumber");
  if (it != store.end()) {
    if (it->is_number_integer()) return it->get<long long>();
    if (it->is_number_float() && std::isfinite(it->get<double>()) &&
        std::floor(it->get<double>()) == it->get<double>())
      return static_cast<long long>(it->get<double>());
  }
  throw std::runtime_error("Die Rechnungsnummer des Geschäfts ist ungültig");
}

std::string trimmedBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// One filter per blank-separated word: the number or the customer summary holds it.
std::vector<std::string> wordFilters(const std::string& searchText) {
  // The text is cut at single spaces, so "Berlin  12" with two spaces gives "Berlin", an empty
  // word and "12", and a blank search gives one empty word.
  std::vector<std::string> filters;
  const std::string text = trimmedBlanks(searchText);
  std::size_t start = 0;
  for (;;) {
    const auto blank = text.find(' ', start);
    // At the last word blank is npos, and npos minus start still exceeds what is left, so substr
    // takes everything to the end.
    const std::string word = trimmedBlanks(text.substr(start, blank - start));
    filters.push_back(
        Query::or_({Query::contains("number", word), Query::contains("customerSummary", word)}));
    if (blank == std::string::npos) break;
    start = blank + 1;
  }
  return filters;  // empty words are dropped by the search read
}

// Numbers by value, shorter digit runs first; anything not a number after them as text.
bool byNumber(const Invoice& a, const Invoice& b) {
  auto digits = [](const std::string& t) {
    return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
  };
  const std::string& x = a.invoiceNumber;
  const std::string& y = b.invoiceNumber;
  const bool dx = digits(x), dy = digits(y);
  // In a mixed pair the digits go first: "9" comes before "10", and both before "A-1".
  if (dx != dy) return dx;
  if (!dx) return x < y;
  // Without leading zeros the longer run is the larger number, so no conversion is needed that
  // could overflow. "007" and "7" compare equal and keep their order in the stable sort. "0"
  // becomes empty, with min turning npos into the size.
  const auto nx = x.substr(std::min(x.find_first_not_of('0'), x.size()));
  const auto ny = y.substr(std::min(y.find_first_not_of('0'), y.size()));
  if (nx.size() != ny.size()) return nx.size() < ny.size();
  return nx < ny;
}

}  // namespace invoice_reads

using invoice_reads::readInvoice;
using invoice_reads::readInvoices;

AppwriteInvoiceRepository::AppwriteInvoiceRepository(
    const std::shared_ptr<backend::BackendClient>& client,
    std::optional<PartnerConnection> connection, UrlOpener openUrl)
    : connection_(std::move(connection)),
      databases_(client),
      realtime_(client),
      parts_(client),
      partners_(client),
      statistics_(backend::Databases(client), backend::Realtime(client)),
      openUrl_(std::move(openUrl)) {}

// Hands out a copy made under the lock, so the caller holds no reference into the guarded member.
std::optional<PartnerConnection> AppwriteInvoiceRepository::connection() const {
  std::lock_guard lock(mutex_);
  return connection_;
}

// A missing id and an empty one both mean the shop's own invoice. The query in
// listInvoicesInDateRange spells out the same two cases and has to change together with this test.
bool AppwriteInvoiceRepository::isShopInvoice(const Invoice& invoice) {
  return !invoice.lexInvoiceId || invoice.lexInvoiceId->empty();
}

// A preview only: the counter is read but not moved, so two callers can see the same number.
// takeInvoiceNumber is the call that uses one up.
long long AppwriteInvoiceRepository::getNextInvoiceNumber() {
  return invoice_reads::counterOf(
             databases_.getDocument(ids::globalDatabase, ids::stores, StoreContext::storeId())) +
         1;
}

// The counter holds the last number used, not the next: after storing 41 the next invoice gets 42.
void AppwriteInvoiceRepository::updateInvoiceNumber(long long number) {
  databases_.updateDocument(ids::globalDatabase, ids::stores, StoreContext::storeId(),
                            Json{{"invoiceNumber", number}});
}

long long AppwriteInvoiceRepository::takeInvoiceNumber() {
  // A store without a counter fails instead of starting again at 1.
  invoice_reads::counterOf(
      databases_.getDocument(ids::globalDatabase, ids::stores, StoreContext::storeId()));
  // The backend does the adding, and the number is read from the document that call returns.
  // Reading the counter and writing it back from here would let two tills take the same number.
  return invoice_reads::counterOf(databases_.incrementDocumentAttribute(
      ids::globalDatabase, ids::stores, StoreContext::storeId(), "invoiceNumber", 1));
}

PagedResult<Invoice> AppwriteInvoiceRepository::queryInvoices(const std::string& searchText,
                                                              long long offset, long long count) {
  auto list = databases_.listDocuments(
      StoreContext::databaseId(), ids::invoices,
      frame::searchQueries(count, offset,
                           {Query::orderDesc("date"), Query::orderDesc("$createdAt")},
                           invoice_reads::wordFilters(searchText)));
  PagedResult<Invoice> out;
  // The total covers the whole search and the items just this page; listAllOpenInvoices needs it
  // to know when to stop.
  out.total = list.total;
  out.items = loadInvoiceStatusDetails(readInvoices(list.documents));
  return out;
}

// Openness depends on records in other collections and on the payments, so every page is loaded
// with its state and filtered here. The offset counts all loaded invoices, not the open ones kept:
// with pages of 100 and a total of 250 the reads start at 0, 100 and 200. An empty page ends the
// loop even if the total was not reached.
std::vector<Invoice> AppwriteInvoiceRepository::listAllOpenInvoices() {
  std::vector<Invoice> open;
  long long loaded = 0;
  for (;;) {
    auto page = queryInvoices("", loaded, frame::kFullListPage);
    loaded += static_cast<long long>(page.items.size());
    for (auto& invoice : page.items)
      if (invoice.open.value_or(true)) open.push_back(std::move(invoice));
    if (page.items.empty() || loaded >= page.total) break;
  }
  return open;
}

std::vector<Invoice> AppwriteInvoiceRepository::listInvoicesInDateRange(const DateTime& from,
                                                                        const DateTime& to,
                                                                        bool includeCancelled) {
  auto invoices = readInvoices(frame::listAllDocuments(
      databases_, StoreContext::databaseId(), ids::invoices,
      {Query::orderAsc("number"),
       Query::or_({Query::equal("lexInvoiceId", ""), Query::isNull("lexInvoiceId")}),
       Query::between("date", from.toIso8601String(), to.toIso8601String())},
      frame::StopRule::untilTotal));
  // The stored number is text: "10" must come after "9".
  std::stable_sort(invoices.begin(), invoices.end(), invoice_reads::byNumber);
  // With true, only cancellations are looked up. The open flag of these invoices therefore does
  // not reflect a closing record, and callers should rely on storno here.
  invoices = loadInvoiceStatusDetails(invoices, true);
  if (includeCancelled) return invoices;
  std::vector<Invoice> kept;
  for (auto& invoice : invoices)
    if (!invoice.storno) kept.push_back(std::move(invoice));
  return kept;
}

std::vector<Invoice> AppwriteInvoiceRepository::listAllJobInvoices(const std::string& jobId) {
  return loadInvoiceStatusDetails(readInvoices(frame::listAllDocuments(
      databases_, StoreContext::databaseId(), ids::invoices,
      {Query::orderDesc("date"), Query::contains("jobIds", jobId)}, frame::StopRule::untilTotal)));
}

// No state is worked out for the overviews, which spares the reads of cancellations, closing
// records and payments.
std::vector<InvoiceOverview> AppwriteInvoiceRepository::listAllInvoiceOverviews() {
  std::vector<InvoiceOverview> out;
  for (const auto& d :
       frame::listAllDocuments(databases_, StoreContext::databaseId(), ids::invoices,
                               {Query::orderDesc("date")}, frame::StopRule::untilTotal))
    out.push_back(readInvoice(d).toOverview());
  return out;
}

Invoice AppwriteInvoiceRepository::readStoredInvoice(const std::string& id) {
  // An unsaved invoice has no id yet and is refused before a request is made.
  if (id.empty()) throw std::runtime_error("Die Rechnung ist noch nicht gespeichert");
  try {
    return readInvoice(databases_.getDocument(StoreContext::databaseId(), ids::invoices, id));
  } catch (const backend::BackendException& e) {
    // Only "not found" gets its own message; a bare throw passes other backend errors on with
    // their type and code.
    if (e.code() == 404) throw std::runtime_error("Die Rechnung wurde nicht gefunden");
    throw;
  }
}

Invoice AppwriteInvoiceRepository::getInvoiceById(const std::string& id) {
  return withStatus(readStoredInvoice(id), false);
}

bool AppwriteInvoiceRepository::getInvoiceOpen(const std::string& invoiceId) {
  auto list = databases_.listDocuments(StoreContext::databaseId(), ids::invoiceStates,
                                       {Query::limit(1), Query::equal("invoiceID", invoiceId)});
  // An invoice counts as open until a record says otherwise, and so does one whose record lacks
  // the field.
  if (list.documents.empty()) return true;
  return json::boolOr(list.documents.front(), "invoiceOpen", true);
}

std::optional<DateTime> AppwriteInvoiceRepository::getInvoiceStorno(const std::string& invoiceId) {
  auto list = databases_.listDocuments(StoreContext::databaseId(), ids::invoiceCancellations,
                                       {Query::limit(1), Query::equal("invoiceID", invoiceId)});
  if (list.documents.empty()) return std::nullopt;
  const Json& record = list.documents.front();
  // A record alone is not a cancellation, its flag must be set. The date of the cancellation is
  // the day the record was created.
  if (!json::boolOr(record, "storno", false)) return std::nullopt;
  return json::reqDate(record, "$createdAt");
}

std::vector<InvoicePayment> AppwriteInvoiceRepository::getInvoicePayments(
    const std::string& invoiceId) {
  std::vector<InvoicePayment> out;
  for (const auto& d :
       frame::listAllDocuments(databases_, StoreContext::databaseId(), ids::invoicePayments,
                               {Query::equal("invoiceID", invoiceId)}, frame::StopRule::untilTotal))
    out.push_back(InvoicePayment::fromJson(d));
  return out;
}

// Works out one invoice. Without a status the shop's records decide: a cancellation first, then
// the remembered state, then the closing record. With a status that text decides alone and
// onlyCheckStorno has no effect. Whatever is still open afterwards gets its paid sum and rest.
Invoice AppwriteInvoiceRepository::withStatus(Invoice invoice, bool onlyCheckStorno) {
  std::optional<DateTime> storno;
  bool open = true;
  bool closedByRecord = false;
  if (!invoice.status) {
    const auto cached = cache().get<InvoiceStatusEntry>(invoice.id);
    // A remembered entry without a cancellation does not settle this question, since a closed
    // invoice can still be cancelled later; the record is asked again.
    storno = cached && cached->storno ? cached->storno : getInvoiceStorno(invoice.id);
    if (onlyCheckStorno) {
      open = true;
    } else if (storno) {
      open = false;
    } else if (cached && !cached->open) {
      open = false;
      closedByRecord = true;
    } else {
      open = getInvoiceOpen(invoice.id);
      closedByRecord = !open;
    }
  } else {
    // The status carries no date, so storno is the moment of this call and merely marks the
    // invoice as cancelled.
    if (*invoice.status == "voided") {
      storno = DateTime::now();
      invoice.openSum = 0.0;
    }
    open = *invoice.status != "paid" && *invoice.status != "voided";
  }
  invoice.storno = storno;
  invoice.open = open;

  // With onlyCheckStorno even a cancelled invoice gets here, because open was set to true above.
  // Invoices that are not open keep the payments they came with.
  if (open) {
    double paid = 0;
    if (isShopInvoice(invoice)) {
      auto payments = getInvoicePayments(invoice.id);
      for (const auto& p : payments) paid += p.sum;
      invoice.payments = std::move(payments);
    } else {
      paid = invoice.claimed.value_or(0.0);
    }
    invoice.openSum = invoiceRest(invoice, paid);
    // Overpaying closes the invoice in the result only; openSum keeps the value from invoiceRest.
    if (invoiceOverpaid(invoice, paid)) invoice.open = false;
  }

  // Only what cannot change back is remembered; an overpaid invoice is not closed.
  if (!invoice.status && (storno || closedByRecord))
    cache().set(invoice.id, InvoiceStatusEntry{storno, false});
  return invoice;
}

// Works in rounds, each asking only for what the one before left undecided: cancellations, closing
// records, payments, and then the assembly. The result has the length and order of the given list,
// and the given invoices stay unchanged.
std::vector<Invoice> AppwriteInvoiceRepository::loadInvoiceStatusDetails(
    const std::vector<Invoice>& invoices, bool onlyCheckStorno) {
  // The shop's own invoices ask their records in one read per collection for the whole
  // list (a round trip each on a server), not three per invoice.
  struct Asked {
    // The defaults describe an invoice without any record: not cancelled and open.
    std::optional<InvoiceStatusEntry> cached;
    std::optional<DateTime> storno;
    bool open = true;
    bool closedByRecord = false;
  };
  std::map<std::string, Asked> asked;
  Json stornoIds = Json::array();
  for (const auto& invoice : invoices) {
    // Invoices with a status or without an id get no entry and are passed to withStatus at the
    // end. An id that occurs twice gets a single entry.
    if (invoice.status || invoice.id.empty() || asked.count(invoice.id)) continue;
    Asked a;
    a.cached = cache().get<InvoiceStatusEntry>(invoice.id);
    if (a.cached && a.cached->storno)
      a.storno = a.cached->storno;
    else
      stornoIds.push_back(invoice.id);
    asked[invoice.id] = a;
  }
  // The records of the invoices, one list of ids a read (found through the invoiceID
  // index), in batches: a range print asks for thousands, more than one query may name.
  auto byInvoiceIds = [this](const char* collection, const Json& invoiceIds) {
    std::vector<std::string> ids;
    for (const auto& id : invoiceIds) ids.push_back(id.get<std::string>());
    std::vector<Json> out;
    constexpr std::size_t kBatch = 100;
    // 250 ids make three reads, 0 to 99, 100 to 199 and 200 to 249. An empty list makes none,
    // which is how a round with nothing to ask costs no request.
    for (std::size_t from = 0; from < ids.size(); from += kBatch) {
      const std::size_t to = std::min(ids.size(), from + kBatch);
      const std::vector<std::string> batch(ids.begin() + static_cast<std::ptrdiff_t>(from),
                                           ids.begin() + static_cast<std::ptrdiff_t>(to));
      for (auto& d : frame::listAllDocuments(databases_, StoreContext::databaseId(), collection,
                                             {Query::equal("invoiceID", batch)},
                                             frame::StopRule::untilTotal))
        out.push_back(std::move(d));
    }
    return out;
  };
  // The first record of each invoice counts, as a single read would take it.
  auto firstPerInvoice = [&byInvoiceIds](const char* collection, const Json& ids) {
    std::map<std::string, Json> first;
    // emplace keeps an entry that is already there, so later records of the same invoice are
    // ignored. std::move only passes a reference, so the id is read before the document is moved
    // from.
    for (auto& d : byInvoiceIds(collection, ids))
      first.emplace(json::stringOr(d, "invoiceID", ""), std::move(d));
    return first;
  };
  for (const auto& [id, record] : firstPerInvoice(ids::invoiceCancellations, stornoIds))
    if (json::boolOr(record, "storno", false)) asked[id].storno = json::reqDate(record, "$createdAt");

  Json openIds = Json::array();
  for (auto& [id, a] : asked) {
    // Skipping here leaves openIds empty and every entry open, cancelled ones included. Otherwise
    // the cancellations must already be filled in, because a cancelled invoice needs no closing
    // record.
    if (onlyCheckStorno) continue;
    if (a.storno) {
      a.open = false;
    } else if (a.cached && !a.cached->open) {
      a.open = false;
      a.closedByRecord = true;
    } else {
      openIds.push_back(id);
    }
  }
  // Invoices without a record are absent from this map and keep open from the defaults, the same
  // answer getInvoiceOpen gives.
  for (const auto& [id, record] : firstPerInvoice(ids::invoiceStates, openIds)) {
    asked[id].open = json::boolOr(record, "invoiceOpen", true);
    asked[id].closedByRecord = !asked[id].open;
  }

  Json paymentIds = Json::array();
  for (const auto& invoice : invoices) {
    auto a = asked.find(invoice.id);
    // Invoices without an entry count as not open here, since withStatus reads their payments
    // itself.
    const bool open = a != asked.end() ? a->second.open : false;
    if (open && isShopInvoice(invoice)) paymentIds.push_back(invoice.id);
  }
  std::map<std::string, std::vector<InvoicePayment>> payments;
  for (const auto& d : byInvoiceIds(ids::invoicePayments, paymentIds)) {
    auto payment = InvoicePayment::fromJson(d);
    payments[payment.invoiceID].push_back(std::move(payment));
  }

  std::vector<Invoice> out;
  out.reserve(invoices.size());
  for (const auto& given : invoices) {
    auto a = asked.find(given.id);
    if (a == asked.end()) {
      out.push_back(withStatus(given, onlyCheckStorno));  // the accounting service's
      continue;
    }
    Invoice invoice = given;
    invoice.storno = a->second.storno;
    invoice.open = onlyCheckStorno ? true : a->second.open;
    if (*invoice.open) {
      double paid = 0;
      // An invoice without payments gets an empty list and a paid sum of 0. The list is copied,
      // not moved, because the same id may come up again.
      auto& mine = payments[invoice.id];
      for (const auto& p : mine) paid += p.sum;
      invoice.payments = mine;
      invoice.openSum = invoiceRest(invoice, paid);
      if (invoiceOverpaid(invoice, paid)) invoice.open = false;
    }
    // Follows the rule of withStatus: a cancellation or a closing record is remembered, being
    // overpaid is not, as a changed payment could reopen the invoice.
    if (a->second.storno || a->second.closedByRecord)
      cache().set(invoice.id, InvoiceStatusEntry{a->second.storno, false});
    out.push_back(std::move(invoice));
  }
  return out;
}

frame::StreamSubscription AppwriteInvoiceRepository::invoice(
    std::function<void(std::optional<Invoice>)> listener) {
  // The database id is read once, so a running subscription stays with the store it was opened
  // for.
  const std::string db = StoreContext::databaseId();
  return frame::StreamSubscription(
      realtime_.subscribe({frame::collectionChannel(db, ids::invoices),
                           frame::collectionChannel(db, ids::invoicePayments),
                           frame::collectionChannel(db, ids::invoiceStates)},
                          [listener = std::move(listener)](const backend::RealtimeMessage& m) {
                            // An empty element tells the listener that something about some
                            // invoice changed without saying which, so it has to reload. A
                            // delivered invoice is the bare document, without the state that
                            // withStatus adds.
                            std::optional<Invoice> element;
                            try {
                              element = readInvoice(m.payload);
                            } catch (const std::exception&) {
                              element.reset();  // a payment or a closing record
                            }
                            // Called outside the try, so an exception thrown by the listener is
                            // not mistaken for an unreadable payload.
                            listener(std::move(element));
                          }));
}

}  // namespace korvanto
