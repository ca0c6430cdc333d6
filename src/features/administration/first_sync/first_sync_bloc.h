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
  int index = 0;

  bool operator==(const SyncWrapper&) const = default;
};

// The rows of one section with their ticks. The rows never change once paired and are
// shared by every state and the screen, so a state change (a tick, a message) copies a
// pointer and the ticks, never tens of thousands of records.
template <class T>
class SyncRows {
 public:
  SyncRows() = default;
  explicit SyncRows(std::vector<SyncWrapper<T>> rows)
      : rows_(std::make_shared<const std::vector<SyncWrapper<T>>>(std::move(rows))),
        ticks_(std::make_shared<const std::vector<char>>(rows_->size(), char{1})) {}

  std::size_t size() const { return rows_ ? rows_->size() : 0; }
  bool empty() const { return size() == 0; }
  const SyncWrapper<T>& operator[](std::size_t i) const { return (*rows_)[i]; }
  bool selected(std::size_t i) const { return (*ticks_)[i] != 0; }

  // The same rows with the tick of the row of `index` set; copies only the ticks.
  SyncRows withSelected(int index, bool selected) const {
    if (index < 0 || static_cast<std::size_t>(index) >= size()) return *this;
    auto ticks = std::make_shared<std::vector<char>>(*ticks_);
    (*ticks)[static_cast<std::size_t>(index)] = selected ? 1 : 0;
    SyncRows out = *this;
    out.ticks_ = std::move(ticks);
    return out;
  }

  // From the same pairing (the ticks may differ).
  bool sameRows(const SyncRows& other) const { return rows_ == other.rows_; }

  // Rows are the same when they come from the same pairing; ticks compare by value.
  bool operator==(const SyncRows& other) const {
    if (empty() || other.empty()) return empty() == other.empty();
    return rows_ == other.rows_ && (ticks_ == other.ticks_ || *ticks_ == *other.ticks_);
  }

 private:
  std::shared_ptr<const std::vector<SyncWrapper<T>>> rows_;
  std::shared_ptr<const std::vector<char>> ticks_;
};

enum class LexofficeInitialSyncStatus { loading, loaded, successCustomer, successInvoice, failure };

struct LexofficeInitialSyncState {
  LexofficeInitialSyncStatus status = LexofficeInitialSyncStatus::loaded;
  bool showConflictCustomers = false;
  bool showConflictInvoices = false;
  SyncRows<Customer> customers;
  SyncRows<InvoiceOverview> invoices;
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
// (one pass over each side), every row ticked.
SyncRows<Customer> pairSyncCustomers(std::vector<Customer> service,
                                     const std::vector<Customer>& shop);
SyncRows<InvoiceOverview> pairSyncInvoices(std::vector<InvoiceOverview> service,
                                           const std::vector<InvoiceOverview>& shop);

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
