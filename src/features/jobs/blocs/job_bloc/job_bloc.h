#pragma once
// The job list: one page of 25 jobs at a time with search, the three filters (closed
// jobs, all branches, only my jobs), a selection of jobs of one customer that becomes
// one invoice, the customer quick view and the CSV export. Any change of a job document
// reloads the page shown.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/utils/save_csv_file.h"
#include "packages/branch_repository/branch_repo.h"
#include "packages/customer_repository/customer_repo.h"
#include "packages/device_repository/device_repo.h"
#include "packages/error_repository/error_repo.h"
#include "packages/job_repository/job_repo.h"
#include "packages/kva_repository/kva_repo.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

// loading shows a spinner in place of the rows; openJob, openCustomerDialog,
// openInvoice and csvSuccess ask the screen for something once, when the status
// changes to them.
enum class JobStatus {
  loading,
  loaded,
  error,
  openJob,
  openCustomerDialog,
  openInvoice,
  csvSuccess
};

struct JobState {
  JobStatus status = JobStatus::loading;
  std::optional<std::vector<Job>> data;  // the page, in the repository's order
  long long totalDocumentCount = 0;      // matching the search and filters
  long long offset = 0;                  // of the page's first job
  std::optional<std::string> query;
  bool showArchived = false;
  bool showAllBranches = false;
  std::optional<std::string> branchId;  // listed while showAllBranches is off
  bool showOnlyMyJobs = false;
  std::optional<std::string> worker;  // the signed-in user, for showOnlyMyJobs
  std::optional<std::vector<Branch>> branches;
  std::optional<Customer> customerDialogData;
  std::optional<std::string> jobId;  // to open in the editor
  std::vector<Job> selectedJobs;
  std::optional<Customer> invoiceCustomer;
  std::optional<std::vector<InvoicePosition>> positions;
  std::optional<std::vector<CsvRow>> csvData;
  std::optional<std::string> message;
  bool messageOverride = false;  // message comes from the invoice route

  bool operator==(const JobState&) const = default;
};

struct JobSubscribe {
  bool operator==(const JobSubscribe&) const = default;
};
struct LoadBranchesJob {
  std::optional<std::string> branchId;
  bool operator==(const LoadBranchesJob&) const = default;
};
// Absent fields keep the state's value, except offset: absent is the first page.
struct LoadJob {
  std::optional<long long> offset;
  std::optional<std::string> query;
  std::optional<bool> showArchived;
  std::optional<bool> showAllBranches;
  std::optional<bool> showOnlyMyJobs;
  std::optional<std::string> branchId;
  std::optional<std::string> worker;
  bool reset = false;  // empties the selection first
  // Set by JobBloc::add: a load with a lower ticket than the newest is not queried.
  std::uint64_t ticket = 0;
  bool operator==(const LoadJob&) const = default;
};
struct LoadCustomerDialog {
  std::string customerId;
  bool operator==(const LoadCustomerDialog&) const = default;
};
struct OpenJob {
  std::string jobId;
  bool operator==(const OpenJob&) const = default;
};
struct SelectJob {
  std::optional<Job> job;
  bool operator==(const SelectJob&) const = default;
};
struct RouteToInvoice {
  bool fromJobs = true;
  bool showIMEI = true;
  bool operator==(const RouteToInvoice&) const = default;
};
struct ExportCsvJob {
  bool operator==(const ExportCsvJob&) const = default;
};
struct ReceivedStatus {
  bool operator==(const ReceivedStatus&) const = default;
};
// Sent by the container's own change listener: the page is reloaded with the offset,
// search and filters the state holds when it is handled.
struct JobsChanged {
  std::uint64_t ticket = 0;
  bool operator==(const JobsChanged&) const = default;
};

// Sent by the container's own branch watch: a branch was made, renamed or removed.
struct JobBranchesChanged {
  bool operator==(const JobBranchesChanged&) const = default;
};

using JobEvent =
    std::variant<JobSubscribe, LoadBranchesJob, LoadJob, LoadCustomerDialog, OpenJob, SelectJob,
                 RouteToInvoice, ExportCsvJob, ReceivedStatus, JobsChanged, JobBranchesChanged>;

class JobBloc : public Bloc<JobEvent, JobState> {
 public:
  JobBloc(std::shared_ptr<BranchRepository> branches, std::shared_ptr<CustomerRepository> customers,
          std::shared_ptr<DeviceRepository> devices, std::shared_ptr<ErrorRepository> errors,
          std::shared_ptr<JobRepository> jobs, std::shared_ptr<KvaRepository> kvas,
          BlocOptions options = {});
  ~JobBloc() override;

  // Queues the event; loads get a ticket so that one queued behind a newer load (fast
  // typing, a burst of changes) takes its fields into the state without asking the
  // backend.
  void add(JobEvent event);

  // The repositories the list hands on to the job editor and the price finder.
  const std::shared_ptr<BranchRepository>& branchRepository() const { return branches_; }
  const std::shared_ptr<CustomerRepository>& customerRepository() const { return customers_; }
  const std::shared_ptr<DeviceRepository>& deviceRepository() const { return devices_; }
  const std::shared_ptr<ErrorRepository>& errorRepository() const { return errors_; }
  const std::shared_ptr<JobRepository>& jobRepository() const { return jobs_; }
  const std::shared_ptr<KvaRepository>& kvaRepository() const { return kvas_; }

  // Whether the change stream is open (it ends at close()).
  bool subscribed() const;

 protected:
  void onEvent(const JobEvent& event) override;

 private:
  void subscribe();
  void loadBranches(const LoadBranchesJob& event);
  void reloadBranches();
  void emitBranches();  // the branches read anew, into the current state
  void load(const LoadJob& event);
  void loadCustomerDialog(const std::string& customerId);
  void select(const std::optional<Job>& job);
  void routeToInvoice(const RouteToInvoice& event);
  void exportCsv();
  void fail(const std::string& message, bool override = false);
  bool superseded(std::uint64_t ticket) const;
  bool changeSuperseded(std::uint64_t ticket) const;

  std::shared_ptr<BranchRepository> branches_;
  std::shared_ptr<CustomerRepository> customers_;
  std::shared_ptr<DeviceRepository> devices_;
  std::shared_ptr<ErrorRepository> errors_;
  std::shared_ptr<JobRepository> jobs_;
  std::shared_ptr<KvaRepository> kvas_;

  std::atomic<std::uint64_t> lastTicket_{0};
  std::atomic<bool> changeQueued_{false};  // one reload for a burst of changes
  std::atomic<bool> branchesQueued_{false};
  mutable std::mutex subscriptionMutex_;
  std::shared_ptr<frame::StreamSubscription> jobSubscription_;
  std::shared_ptr<frame::StreamSubscription> branchSubscription_;
};

// The list as the home screen starts it: branches (then the first page) and the
// change stream.
std::shared_ptr<JobBloc> startJobBloc(std::shared_ptr<BranchRepository> branches,
                                      std::shared_ptr<CustomerRepository> customers,
                                      std::shared_ptr<DeviceRepository> devices,
                                      std::shared_ptr<ErrorRepository> errors,
                                      std::shared_ptr<JobRepository> jobs,
                                      std::shared_ptr<KvaRepository> kvas,
                                      std::optional<std::string> branchId);

}  // namespace korvanto
