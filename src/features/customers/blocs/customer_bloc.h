#pragma once
// The customer list: customers or suppliers, 25 at a time, with search, realtime reload
// and CSV export of both.
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/utils/save_csv_file.h"
#include "packages/customer_repository/customer_repo.h"
#include "packages/job_repository/job_repo.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

enum class CustomerStatus { loading, loaded, error, csvSuccess };

struct CustomerState {
  CustomerStatus status = CustomerStatus::loading;
  std::optional<std::vector<Customer>> data;  // the page; absent while loading, after a failure
  long long totalDocumentCount = 0;           // matching the page's query and filter
  long long offset = 0;
  std::optional<std::string> query;
  bool showSupplier = false;
  std::optional<std::vector<CsvRow>> csvData;
  std::optional<std::string> message;

  bool operator==(const CustomerState&) const = default;
};

struct CustomerSubscribe {};
struct LoadCustomer {
  std::optional<long long> offset;   // absent: the first page
  std::optional<std::string> query;  // absent: the state's
  std::optional<bool> showSupplier;  // absent: the state's
};
struct ExportCsvCustomer {};
using CustomerEvent = std::variant<CustomerSubscribe, LoadCustomer, ExportCsvCustomer>;

class CustomerBloc : public Bloc<CustomerEvent, CustomerState> {
 public:
  // The job repository is the editor's, for the customer's job history.
  CustomerBloc(std::shared_ptr<CustomerRepository> customers, std::shared_ptr<JobRepository> jobs,
               BlocOptions options = {});
  ~CustomerBloc() override;

  const std::shared_ptr<CustomerRepository>& customerRepository() const { return customers_; }
  const std::shared_ptr<JobRepository>& jobRepository() const { return jobs_; }

 protected:
  void onEvent(const CustomerEvent& event) override;

 private:
  void subscribe();
  void load(const LoadCustomer& event);
  void exportCsv();

  std::shared_ptr<CustomerRepository> customers_;
  std::shared_ptr<JobRepository> jobs_;
};

// The list as the home page starts it: the first page, then realtime reloads.
std::shared_ptr<CustomerBloc> startCustomerBloc(std::shared_ptr<CustomerRepository> customers,
                                                std::shared_ptr<JobRepository> jobs);

}  // namespace korvanto
