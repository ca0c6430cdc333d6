#pragma once
// The first synchronisation with the accounting service: its customers and invoices
// are loaded, paired by number with the shop's records and, as ticked, imported into
// the shop (one way only, from the service into the shop).
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "packages/customer_repository/customer_repo.h"
#include "packages/file_handling_repository/file_handling_repo.h"
#include "packages/invoice_repository/invoice_repo.h"
#include "packages/statistics_repository/statistics_repo.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

// One row of the comparison: the service's record and the shop's of the same number.
template <class T>
struct SyncWrapper {
  T item;
  std::optional<T> existing;
  bool equal = false;
  bool selected = true;
  int index = 0;

  SyncWrapper copyWith(bool newSelected) const {
    SyncWrapper out = *this;
    out.selected = newSelected;
    return out;
  }
  bool operator==(const SyncWrapper&) const = default;
};

enum class LexofficeInitialSyncStatus { loading, loaded, successCustomer, successInvoice, failure };

struct LexofficeInitialSyncState {
  LexofficeInitialSyncStatus status = LexofficeInitialSyncStatus::loaded;
  bool showConflictCustomers = false;
  bool showConflictInvoices = false;
  std::vector<SyncWrapper<Customer>> customers;
  std::vector<SyncWrapper<InvoiceOverview>> invoices;
  std::optional<std::string> message;

  bool operator==(const LexofficeInitialSyncState&) const = default;
};

struct LoadSyncCustomers {
  bool operator==(const LoadSyncCustomers&) const = default;
};
struct SyncCustomers {
  bool operator==(const SyncCustomers&) const = default;
};
struct LoadSyncInvoices {
  bool operator==(const LoadSyncInvoices&) const = default;
};
struct SyncInvoices {
  bool operator==(const SyncInvoices&) const = default;
};
struct ToggleConflictCustomers {
  bool operator==(const ToggleConflictCustomers&) const = default;
};
struct ToggleConflictInvoices {
  bool operator==(const ToggleConflictInvoices&) const = default;
};
struct ChangeSyncSelection {
  bool selected = true;
  int index = 0;
  bool customer = true;  // false: an invoice row
  bool operator==(const ChangeSyncSelection&) const = default;
};
using LexofficeInitialSyncEvent =
    std::variant<LoadSyncCustomers, SyncCustomers, LoadSyncInvoices, SyncInvoices,
                 ToggleConflictCustomers, ToggleConflictInvoices, ChangeSyncSelection>;

struct LexofficeInitialSyncRepositories {
  std::shared_ptr<CustomerRepository> customers;  // bound to the service's connection
  std::shared_ptr<FileHandlingRepository> files;
  std::shared_ptr<InvoiceRepository> invoices;    // bound to the same connection
  std::shared_ptr<StatisticsRepository> statistics;
};

// Rows of service records paired with the first shop record of the same number
// (one pass over each side).
std::vector<SyncWrapper<Customer>> pairSyncCustomers(const std::vector<Customer>& service,
                                                     const std::vector<Customer>& shop);
std::vector<SyncWrapper<InvoiceOverview>> pairSyncInvoices(
    const std::vector<InvoiceOverview>& service, const std::vector<InvoiceOverview>& shop);

class LexofficeInitialSyncBloc
    : public Bloc<LexofficeInitialSyncEvent, LexofficeInitialSyncState> {
 public:
  // initial: the start state (a page shown again, the screens tool).
  explicit LexofficeInitialSyncBloc(LexofficeInitialSyncRepositories repositories,
                                    BlocOptions options = {},
                                    LexofficeInitialSyncState initial = {});
  ~LexofficeInitialSyncBloc() override;

 protected:
  void onEvent(const LexofficeInitialSyncEvent& event) override;

 private:
  void loadCustomers();
  void syncCustomers();
  void loadInvoices();
  void syncInvoices();
  void step(const std::string& message);
  void fail(const std::string& log, const std::string& message, const std::exception& e);

  LexofficeInitialSyncRepositories r_;
};

}  // namespace korvanto
