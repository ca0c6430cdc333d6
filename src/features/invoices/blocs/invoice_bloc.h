#pragma once
// The invoice list: one page of 25 invoices with their payment state, search, realtime
// reload, the customer quick view and the range print.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "features/invoices/blocs/add_invoice_bloc.h"

namespace korvanto {

enum class InvoiceStatus { loading, loaded, error, openCustomerDialog };

struct InvoiceState {
  InvoiceStatus status = InvoiceStatus::loading;
  std::optional<std::vector<Invoice>> data;  // the page with status details
  long long totalDocumentCount = 0;
  long long offset = 0;
  std::optional<std::string> query;
  std::vector<Tax> taxes;
  // Only on the state that opens the quick view; every later state has none.
  std::optional<Customer> customerDialogData;
  std::optional<std::string> message;
  // Only on the state after a print: the written file.
  std::optional<std::string> savedDocument;
  bool operator==(const InvoiceState&) const = default;
};

struct InvoiceSubscribe {};
struct LoadInvoice {
  std::optional<long long> offset;
  std::optional<std::string> query;  // absent: the state's
  bool realtime = false;             // sent by the subscription
  // Set by InvoiceBloc::add: a load queued behind a newer one asks the backend nothing.
  std::uint64_t ticket = 0;
};
struct LoadInvoiceTaxes {};
struct InvoiceLoadCustomerDialog {
  std::string customerId;
};
struct PrintInvoices {
  DateTime start;
  DateTime end;
  bool includeCancelled = false;
  bool withLetterPaper = false;
};
using InvoiceListEvent = std::variant<InvoiceSubscribe, LoadInvoice, LoadInvoiceTaxes,
                                      InvoiceLoadCustomerDialog, PrintInvoices>;

class InvoiceBloc : public Bloc<InvoiceListEvent, InvoiceState> {
 public:
  InvoiceBloc(AddInvoiceRepositories repositories, Store store, BlocOptions options = {});
  const Store& store() const { return store_; }
  ~InvoiceBloc() override;

  // Queues the event; loads get a ticket, so that one queued behind a newer load (fast
  // typing, a burst of changes) only takes its search into the state.
  void add(InvoiceListEvent event);

  const AddInvoiceRepositories& repositories() const { return repositories_; }

 protected:
  void onEvent(const InvoiceListEvent& event) override;

 private:
  void subscribe();
  void load(const LoadInvoice& e);
  void loadTaxes();
  void loadCustomer(const InvoiceLoadCustomerDialog& e);
  void print(const PrintInvoices& e);
  InvoiceState next(InvoiceStatus status) const;
  bool superseded(const LoadInvoice& e) const;

  AddInvoiceRepositories repositories_;
  Store store_;
  // A realtime reload is queued and not started yet: later messages add none.
  std::atomic<bool> reloadQueued_{false};
  std::atomic<std::uint64_t> lastTicket_{0};
};

// The list as the program starts it: the tax rates, then the first page; then realtime.
std::shared_ptr<InvoiceBloc> startInvoiceBloc(AddInvoiceRepositories repositories, Store store);

}  // namespace korvanto
