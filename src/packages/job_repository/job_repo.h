#pragma once
// Repair jobs: reads, search, the save with everything around it, and the job numbers.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/utils/save_csv_file.h"
#include "packages/branch_repository/models/branch.h"
#include "packages/customer_repository/models/customer.h"
#include "packages/device_repository/models/device.h"
#include "packages/error_repository/models/error.h"
#include "packages/invoice_repository/models/invoice_position.h"
#include "packages/job_repository/models/delivery_target.h"
#include "packages/job_repository/models/external_kva.h"
#include "packages/job_repository/models/job.h"
#include "packages/job_repository/models/job_overview.h"
#include "packages/kva_repository/models/kva.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/store_repository/models/store.h"

namespace korvanto {

// What became of the customer mails a save sends by itself.
struct JobSaveMailReport {
  // Not tried: the customer has an address but the shop has no mail server.
  bool noServer = false;
  struct Failure {
    std::string what;   // "Die Auftragsbestätigung"
    std::string cause;  // the sender's error
  };
  std::vector<Failure> failures;
};

// The narrowing of the job search besides the search text.
struct JobQueryOptions {
  std::optional<std::string> branchId;
  long long count = frame::kPageSize;
  std::optional<std::string> customerId;
  std::optional<Error> error;
  std::optional<std::string> manufacturer;
  long long offset = 0;
  bool showAllBranches = true;
  bool showAllJobs = false;
  bool showOnlyMyJobs = false;
  std::optional<std::string> workerId;
};

// ---- kiosk and partner-workshop jobs (job_external.cpp) ----
// What the customer typed at the kiosk: the customer's fields for a new customer,
// the rest for the job.
struct ExternalJobForm {
  std::optional<std::string> anrede;
  std::string firstName;
  std::string lastName;
  std::string street;
  std::string plz;
  std::string city;
  std::string telephone;
  std::string email;
  std::string imei;
  std::string notes;
  std::string additions;
  std::string code;
  std::string reference;
  std::string repairCost;
  std::string errorNotes;
};
// The customer as sent (a new one keeps its empty id) with its stored number, and the
// job as sent with its stored number and date.
struct ExternalJobResult {
  Customer customer;
  Job job;
};
// A regular customer and the device of his earlier job, when the answer names one.
struct RegularCustomerMatch {
  Customer customer;
  std::optional<std::string> deviceId;
};
// What the partner portal shows: the job, the statuses it offers and the job's
// partner estimates, newest first.
struct ThirdPartyJobData {
  Job job;
  std::vector<Status> statuses;
  std::vector<ExternalKVA> kvaList;
};
// ---- end kiosk and partner-workshop jobs ----

class JobRepository {
 public:
  virtual ~JobRepository() = default;

  // Newest number first; each job with its status attached when it could be found.
  virtual PagedResult<Job> queryJobs(const std::string& searchText, bool archived,
                                     const JobQueryOptions& options = {}) = 0;
  virtual Job getJobById(const std::string& id) = 0;
  // The newest open job that carries the card; none when there is none.
  virtual std::optional<Job> getJobByReturnCard(const std::string& returnCard) = 0;
  // The job of that number, archived or not; none when there is none.
  virtual std::optional<Job> getJobByNumber(const std::string& number) = 0;
  virtual std::vector<Job> listAllJobs() = 0;
  virtual PagedResult<JobOverview> listJobsByMaintenanceId(const std::string& maintenanceId,
                                                           long long offset) = 0;
  virtual PagedResult<JobOverview> listJobsByCustomerId(const std::string& customerId,
                                                        long long offset,
                                                        long long count = frame::kPageSize) = 0;
  // Rewrites only the customer embedded in the job.
  virtual void updateJobCustomer(const std::string& jobId, const Customer& customer) = 0;
  virtual void deleteJob(const Job& job) = 0;
  virtual std::vector<CsvRow> generateCsvRows() = 0;
  // Each change of the jobs collection (with onlyCreated only new jobs); an empty
  // element when the document cannot be read. Runs on the backend's dispatcher thread.
  [[nodiscard]] virtual frame::StreamSubscription job(
      std::function<void(std::optional<Job>)> listener, bool onlyCreated = false) = 0;
  // File id -> bytes; files that cannot be read are logged and left out.
  virtual std::map<std::string, std::string> downloadHistorieImages(
      const std::vector<std::string>& fileIds) = 0;
  virtual std::string downloadSignature(const std::string& fileId) = 0;
  virtual PagedResult<DeliveryTarget> queryDeliveryTargets(const std::string& searchText) = 0;
  virtual void deleteDeliveryTarget(const std::string& id) = 0;

  // The save. The job's status record names the status in the notice lines. The
  // customer mails of a new job do not fail the save; mailReport, when given, learns
  // what became of them.
  virtual Job createJob(const Job& job, const Customer& customer, const Device& device,
                        const std::string& worker, const Store& store,
                        const std::vector<std::string>& imageTrash,
                        JobSaveMailReport* mailReport = nullptr) = 0;
  virtual Job updateJob(const Job& job, const std::string& worker, const Job& oldJob,
                        const Customer& customer, const Store& store,
                        const std::optional<std::string>& parcelService,
                        const std::vector<std::string>& imageTrash,
                        const std::optional<std::string>& trackingNumber,
                        const std::optional<Kva>& kva = std::nullopt,
                        JobSaveMailReport* mailReport = nullptr) = 0;
  // The number the next job will most likely get (others may take it first).
  virtual long long getNextJobNumber() = 0;
  // Sets the counter: the next job gets n + 1.
  virtual void updateJobNumber(long long n) = 0;

  // What a save changes around the job, before and after its document is written.
  virtual Job changeComplementaryData(const Job& job, const std::optional<Job>& oldJob,
                                      const std::vector<std::string>& imageTrash,
                                      const std::string& worker, const Store& store,
                                      const std::optional<Kva>& kva = std::nullopt) = 0;
  virtual Job changeComplementaryDataPostSave(const Job& job, const std::optional<Job>& oldJob,
                                              const Store& store) = 0;
  // Books the codes the job has and the old job had not; the ids of the units booked.
  virtual std::vector<std::string> noteUsedParts(const Job& job,
                                                 const std::optional<Job>& oldJob) = 0;
  virtual void markImagesForDeletion(const std::vector<std::string>& fileIds,
                                     const std::string& jobId) = 0;
  virtual void removeImagesFromDeletion(const std::string& jobId) = 0;
  // Completes or undoes the saves a program ended in the middle of; how many it put right.
  virtual int finishInterruptedSaves() { return 0; }

  // ---- kiosk and partner-workshop jobs (job_external.cpp) ----
  // Uploads the signature ("uploadSignature"), then files the job through the shop data
  // service of the given store (not the current one).
  virtual ExternalJobResult createExternalJob(const Store& store,
                                              const std::optional<Branch>& branch,
                                              const Status& status, const Device& device,
                                              const std::vector<Error>& faults,
                                              const std::optional<Customer>& customer,
                                              const std::string& signaturePng,
                                              const ExternalJobForm& form) = 0;
  virtual RegularCustomerMatch matchRegularCustomerJob(const std::string& numberName,
                                                       const std::string& imeiSN) = 0;
  // The partner portal's calls; shop number, job number and PIN as the route gives them.
  virtual ThirdPartyJobData getThirdPartyJobByNumber(const std::string& storeNumber,
                                                     const std::string& jobNumber,
                                                     const std::string& jobPin) = 0;
  virtual void updateThirdPartyJob(const std::string& storeNumber, const std::string& jobNumber,
                                   const std::string& jobPin, const Job& job) = 0;
  virtual void createThirdPartyKva(const std::string& storeNumber, const std::string& jobNumber,
                                   const std::string& jobPin, const Job& job,
                                   const ExternalKVA& kva) = 0;
  // The shop's answer to a partner estimate: stored, the job's link cleared, the
  // partner mailed. Returns the job without its estimate id.
  virtual Job changeThirdPartyKvaStatus(const Job& job, const ExternalKVA& kva, bool accepted,
                                        const Store& store) = 0;
  // The job's newest partner estimate while it has no answer.
  virtual std::optional<ExternalKVA> getMostRecentUndecidedThirdPartyKva(
      const std::string& jobId) = 0;
  // ---- end kiosk and partner-workshop jobs ----

  // ---- invoice positions (job_invoice_positions.cpp) ----
  // Each line holds its price as quoted, gross or (from a net estimate) net, without rate;
  // the invoice editor works out the other price at the line's rate (withQuotedPrices).
  // The invoice lines for the faults of the jobs at their device's prices, numbered
  // 10, 20, 30 ... per line. devices: known devices by id; read ones are added.
  virtual std::vector<InvoicePosition> generateInvoicePositionsJob(
      const std::vector<Job>& jobs, bool showImei,
      std::map<std::string, Device>* devices = nullptr) = 0;
  // Per job its estimate and the options the customer chose, numbered 10, 20, 30 ...
  virtual std::vector<InvoicePosition> generateInvoicePositionsKvas(
      const std::vector<std::pair<Job, Kva>>& estimates, bool showImei) = 0;
  // ---- end invoice positions ----
};

}  // namespace korvanto
