#pragma once
// The customer list: customers or suppliers, 25 at a time, with search, realtime reload
// and CSV export of both.
#include <memory>

#include "components/catalogue/catalogue_list_bloc.h"
#include "packages/customer_repository/customer_repo.h"
#include "packages/job_repository/job_repo.h"

namespace korvanto {

// The customer list on the catalogue pattern; its filter switch shows the suppliers.
struct CustomerRow {
  using Record = Customer;
  using Repository = CustomerRepository;
  static const CatalogueTexts& texts();
  // The total is the query's own count: the shop's counters lag behind deletions and
  // imports made elsewhere.
  static PagedResult<Customer> list(CustomerRepository& r, long long offset, bool supplier) {
    return r.listCustomers(offset, supplier);
  }
  static PagedResult<Customer> query(CustomerRepository& r, const std::string& text,
                                     long long offset, bool supplier) {
    return r.queryCustomers(text, {.offset = offset, .showSupplier = supplier});
  }
  static frame::StreamSubscription watch(CustomerRepository& r,
                                         std::function<void(std::optional<Customer>)> fn) {
    return r.customer(std::move(fn));
  }
  static std::vector<CsvRow> csvRows(CustomerRepository& r) { return r.generateCsvRows(); }
};

using CustomerStatus = CatalogueListStatus;
using CustomerState = CatalogueListState<Customer>;  // filter: the suppliers are shown
using CustomerSubscribe = CatalogueSubscribe;
using LoadCustomer = CatalogueLoad;
using ExportCsvCustomer = CatalogueExportCsv;

class CustomerBloc : public CatalogueListBloc<CustomerRow> {
 public:
  // The job repository is the editor's, for the customer's job history.
  CustomerBloc(std::shared_ptr<CustomerRepository> customers, std::shared_ptr<JobRepository> jobs,
               BlocOptions options = {})
      : CatalogueListBloc(std::move(customers), options), jobs_(std::move(jobs)) {}

  const std::shared_ptr<CustomerRepository>& customerRepository() const { return repository(); }
  const std::shared_ptr<JobRepository>& jobRepository() const { return jobs_; }

 private:
  std::shared_ptr<JobRepository> jobs_;
};

// The list as the home page starts it: the first page, then realtime reloads.
std::shared_ptr<CustomerBloc> startCustomerBloc(std::shared_ptr<CustomerRepository> customers,
                                                std::shared_ptr<JobRepository> jobs);

}  // namespace korvanto
