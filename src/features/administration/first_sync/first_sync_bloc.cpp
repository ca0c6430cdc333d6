/*
 * Imports the accounting service's customers and invoices into the shop. A load event fetches both
 * sides and stores the paired rows in the state; the matching sync event reads those rows, turns
 * the ticked ones that differ into JSON documents and uploads them together. step() and fail()
 * publish progress and errors and leave the rows alone, so a failed upload can be repeated. Once
 * the upload is through, the rows are dropped and the statistics recalculated, in that order, so
 * an error in the statistics does not offer the same rows again.
 */
#include "features/administration/first_sync/first_sync_bloc.h"

#include <string_view>
#include <unordered_map>

#include "core/logger.h"

namespace korvanto {
namespace {

using Status = LexofficeInitialSyncStatus;

// Gives one row per service record, in the service's order; shop records without a counterpart get
// none. With service numbers 10, 11, 10 and a shop record 10, rows 0 and 2 both hold that record
// and row 1 has no existing. key must return a reference into the record, because the index keeps
// only views.
template <class T, class Key, class Equal>
SyncRows<T> syncPair(std::vector<T> service, const std::vector<T>& shop, Key key, Equal equal) {
  // The first shop record of a number wins, as a front-to-back search would find it.
  // Keyed by views into the shop's records, which outlive the index.
  std::unordered_map<std::string_view, const T*> byNumber;
  byNumber.reserve(shop.size());
  for (const T& s : shop) byNumber.try_emplace(key(s), &s);
  std::vector<SyncWrapper<T>> rows;
  rows.reserve(service.size());
  for (T& item : service) {
    // index is the row's position, the value withSelected() expects when a tick changes.
    SyncWrapper<T> row{.index = static_cast<int>(rows.size())};
    if (auto it = byNumber.find(key(item)); it != byNumber.end()) {
      row.existing = *it->second;
      // Has to come before item is moved from below. A row without a shop record keeps equal at
      // false and so counts as new.
      row.equal = equal(item, *it->second);
    }
    row.item = std::move(item);  // the service's list is read once, for these rows
    rows.push_back(std::move(row));
  }
  return SyncRows<T>(std::move(rows));
}

}  // namespace

SyncRows<Customer> pairSyncCustomers(std::vector<Customer> service,
                                     const std::vector<Customer>& shop) {
  // The lambda's return type is spelled out because a deduced one would return a copy of the
  // string, leaving the index with views into destroyed temporaries.
  return syncPair(
      std::move(service), shop, [](const Customer& c) -> const std::string& { return c.number; },
      [](const Customer& a, const Customer& b) { return a.equals(b); });
}

SyncRows<InvoiceOverview> pairSyncInvoices(std::vector<InvoiceOverview> service,
                                           const std::vector<InvoiceOverview>& shop) {
  return syncPair(
      std::move(service), shop, [](const InvoiceOverview& o) -> const std::string& { return o.voucherNumber; },
      [](const InvoiceOverview& a, const InvoiceOverview& b) { return a.equals(b); });
}

LexofficeInitialSyncBloc::LexofficeInitialSyncBloc(LexofficeInitialSyncRepositories repositories,
                                                   BlocOptions options,
                                                   LexofficeInitialSyncState initial)
    : Bloc(std::move(initial), options), r_(std::move(repositories)) {}

LexofficeInitialSyncBloc::~LexofficeInitialSyncBloc() {
  // Closes while r_ and this class's onEvent() still exist; by the time the base destructor runs,
  // both are gone.
  close();
}

void LexofficeInitialSyncBloc::onEvent(const LexofficeInitialSyncEvent& event) {
  // The visitor needs a handler for each alternative of the event variant, so a newly added event
  // type does not compile until it is handled here.
  std::visit(overloaded{[this](const LoadSyncCustomers&) { loadCustomers(); },
                        [this](const SyncCustomers&) { syncCustomers(); },
                        [this](const LoadSyncInvoices&) { loadInvoices(); },
                        [this](const SyncInvoices&) { syncInvoices(); },
                        [this](const ToggleConflictCustomers&) {
                          auto next = state();
                          next.showConflictCustomers = !next.showConflictCustomers;
                          next.message = "";
                          emit(next);
                        },
                        [this](const ToggleConflictInvoices&) {
                          auto next = state();
                          next.showConflictInvoices = !next.showConflictInvoices;
                          next.message = "";
                          emit(next);
                        },
                        [this](const ChangeSyncSelection& e) {
                          auto next = state();
                          next.message = "";
                          // The flag decides which list the index refers to. An index out of range
                          // leaves the rows as they are.
                          if (e.customer)
                            next.customers = next.customers.withSelected(e.index, e.selected);
                          else
                            next.invoices = next.invoices.withSelected(e.index, e.selected);
                          emit(next);
                        }},
             event);
}

// Publishes progress on top of the current state, so rows, ticks and the conflict switches survive
// it.
void LexofficeInitialSyncBloc::step(const std::string& message) {
  auto next = state();
  next.status = Status::loading;
  next.message = message;
  emit(next);
}

// log goes to the logger and message to the user. Rows and ticks stay in the state.
void LexofficeInitialSyncBloc::fail(const std::string& log, const std::string& message,
                                    const std::exception& e) {
  logger().e(log, e);
  auto next = state();
  next.status = Status::failure;
  next.message = message;
  emit(next);
}

// Both lists are fetched before the state is changed, so a failure on either side keeps the rows
// of an earlier load. A successful load replaces them, and ticks the user had removed are set
// again.
void LexofficeInitialSyncBloc::loadCustomers() {
  step("Kunden werden heruntergeladen\n(Dies kann einige Minuten benötigen)");
  try {
    auto service = r_.customers->listAllLexofficeCustomers();
    const auto shop = r_.customers->listAllCustomers();
    auto next = state();
    next.status = Status::loaded;
    next.customers = pairSyncCustomers(std::move(service), shop);
    next.message = "";
    emit(next);
  } catch (const std::exception& e) {
    fail("Error listing all Customers in lex sync ",
         std::string("Kunden konnten nicht geladen werden ") + e.what(), e);
  }
}

// Of five ticked rows, one equal to its shop record, three new and one differing, four documents
// go up, the new ones first. Equal rows are skipped even when ticked.
void LexofficeInitialSyncBloc::syncCustomers() {
  step("Kunden werden vorbereitet");
  Json documents = Json::array();
  try {
    // New contacts first, with their notes; then those the shop has, under its ids.
    const auto rows = state().customers;
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (const auto& row = rows[i]; rows.selected(i) && !row.equal && !row.existing) {
        Customer c = row.item;
        // Whatever id the service's record carries, a contact the shop lacks is sent without one.
        c.id.clear();
        documents.push_back(c.toEntity().toJson({.uploadJson = false}));
      }
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (const auto& row = rows[i]; rows.selected(i) && !row.equal && row.existing) {
        Customer c = row.item;
        // The service's data travels under the shop record's id, not its own.
        c.id = row.existing->id;
        documents.push_back(c.toEntity().toJson({.uploadJson = false, .updateNotice = false}));
      }
  } catch (const std::exception& e) {
    fail("Error generating Customers in lex sync ",
         std::string("Kunden konnten nicht vorbereitet werden (") + e.what() + ")", e);
    // Nothing has been uploaded yet at this point, so leaving here changes no data in the shop.
    return;
  }
  // With nothing to send, the upload is skipped but the rest still runs: rows are cleared,
  // statistics recalculated and success reported.
  if (!documents.empty()) {
    step("Kunden werden synchronisiert");
    try {
      r_.files->uploadKvx(false, Json{{"customers", documents}});
    } catch (const std::exception& e) {
      fail("Error syncing customers from lexoffice ",
           std::string("Fehler beim Synchronisieren der Kunden (") + e.what() + ")", e);
      // Leaves before the rows are cleared, so the same selection can be sent again.
      return;
    }
  }
  // Stored now: the rows go, so a second sync cannot import the same contacts again.
  auto next = state();
  // The copied state still has the loading status set by step(), so the page remains busy during
  // the recalculation.
  next.customers = {};
  next.message = "Statistiken werden neu berechnet";
  emit(next);
  try {
    // An exception in one category skips those after it.
    for (auto category : {StatisticsCategory::newCustomers, StatisticsCategory::customerCount,
                          StatisticsCategory::supplierCount})
      r_.statistics->recalculateStatistics(category);
  } catch (const std::exception& e) {
    // The customers are already stored here and the rows gone, which is why the message says that
    // they were taken over.
    fail("Error recalculating statistics after lex sync ",
         std::string("Die Kunden wurden übernommen, aber die Statistiken konnten nicht neu "
                     "berechnet werden (") +
             e.what() + ")",
         e);
    return;
  }
  next = state();
  next.status = Status::successCustomer;
  next.message = "";
  emit(next);
}

void LexofficeInitialSyncBloc::loadInvoices() {
  step("Rechnungen werden heruntergeladen\n(Dies kann einige Minuten benötigen)");
  try {
    auto service = r_.invoices->listLexofficeInvoiceOverviews();
    const auto shop = r_.invoices->listAllInvoiceOverviews();
    auto next = state();
    next.status = Status::loaded;
    next.invoices = pairSyncInvoices(std::move(service), shop);
    next.message = "";
    emit(next);
  } catch (const std::exception& e) {
    fail("Error listing all Invoices in lex sync ",
         std::string("Rechnungen konnten nicht geladen werden ") + e.what(), e);
  }
}

// The rows hold only overviews, so the full invoices of the chosen rows are fetched first, then
// prepared in a second stage and uploaded in a third. An error in the first two ends the sync
// before anything is sent.
void LexofficeInitialSyncBloc::syncInvoices() {
  step("Rechnungsdetails werden geladen");
  // This copy shares ownership of the rows. chosen points into them, and the pointers stay valid
  // even after the state drops its own rows.
  const auto rows = state().invoices;
  std::vector<std::pair<const SyncWrapper<InvoiceOverview>*, Invoice>> chosen;
  try {
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (const auto& row = rows[i];
          rows.selected(i) && !row.equal && row.item.id && !row.item.id->empty())
        ids.push_back(*row.item.id);
    // With no ids collected the service is not called at all.
    const auto details = ids.empty() ? std::vector<Invoice>{}
                                     : r_.invoices->listLexofficeInvoiceDetails(ids);
    // Points into details, which ends with this try block; chosen therefore receives copies of the
    // invoices.
    std::unordered_map<std::string, const Invoice*> byId;
    for (const auto& d : details)
      if (d.lexInvoiceId) byId.try_emplace(*d.lexInvoiceId, &d);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto& row = rows[i];
      if (!rows.selected(i) || row.equal) continue;
      const auto it = row.item.id ? byId.find(*row.item.id) : byId.end();
      // One missing invoice stops the whole import: if three are chosen and two delivered, none is
      // uploaded. A row without an id counts as missing too.
      if (it == byId.end())
        throw std::runtime_error("Rechnung " + row.item.voucherNumber +
                                 " wurde von Lexware Office nicht geliefert");
      chosen.emplace_back(&row, *it->second);
    }
  } catch (const std::exception& e) {
    fail("Error loading Invoice Details ",
         std::string("Rechnungsdetails konnten nicht geladen werden (") + e.what() + ")", e);
    return;
  }
  step("Rechnungen werden vorbereitet");
  Json documents = Json::array();
  try {
    // The first pass takes invoices the shop lacks, the second those it already has, so new ones
    // come first in the upload.
    for (bool withExisting : {false, true})
      for (auto& [row, invoice] : chosen) {
        if (row->existing.has_value() != withExisting) continue;
        Invoice copy = invoice;
        // A shop record without a localInvoiceId yields an empty id, the same as for a new
        // invoice.
        copy.id = withExisting ? row->existing->localInvoiceId.value_or("") : "";
        documents.push_back(
            copy.toEntity().toJson({.uploadJson = false, .updateFromLexoffice = true}));
      }
  } catch (const std::exception& e) {
    fail("Error preparing Invoices ",
         std::string("Rechnungen konnten nicht vorbereitet werden (") + e.what() + ")", e);
    return;
  }
  if (!documents.empty()) {
    step("Rechnungen werden synchronisiert");
    try {
      r_.files->uploadKvx(false, Json{{"invoices", documents}});
    } catch (const std::exception& e) {
      fail("Error syncing invoices from lexoffice ",
           std::string("Fehler beim Synchronisieren der Rechnungen (") + e.what() + ")", e);
      // The invoice rows are still in the state here, so the sync can be repeated.
      return;
    }
  }
  auto next = state();
  // Only the invoice rows are dropped; customer rows waiting in the state keep their ticks.
  next.invoices = {};
  next.message = "Statistiken werden neu berechnet";
  emit(next);
  try {
    // If this call throws, the open sum is not recalculated either, and the state ends as a
    // failure although the invoices are stored.
    r_.statistics->recalculateStatistics(StatisticsCategory::openInvoices);
    r_.statistics->recalculateStatistics(StatisticsCategory::openSum);
  } catch (const std::exception& e) {
    fail("Error recalculating statistics after lex sync ",
         std::string("Die Rechnungen wurden übernommen, aber die Statistiken konnten nicht neu "
                     "berechnet werden (") +
             e.what() + ")",
         e);
    return;
  }
  next = state();
  // Customers and invoices end in different success values, so a listener can tell which import
  // has finished.
  next.status = Status::successInvoice;
  next.message = "";
  emit(next);
}

}  // namespace korvanto
