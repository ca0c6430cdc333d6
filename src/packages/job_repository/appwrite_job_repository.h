#pragma once
#include <functional>
#include <map>
#include <memory>

#include "core/cache.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/job_repository/job_repo.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"
#include "packages/status_repository/models/status.h"
#include "packages/store_repository/models/custom_smtp.h"
#include "platform/backend/backend.h"

namespace korvanto {

// The cache entry "status": status id -> CacheWrap holding that Status (5 minutes).
using StatusCache = std::map<std::string, CacheWrap>;
inline constexpr const char* kStatusCacheKey = "status";

// The customer e-mails of the save. Replaceable so that a test can make one fail.
struct JobMailSenders {
  std::function<void(const std::string& templateText, const Job&, const Customer&, const Device&,
                     const Store&, const std::optional<CustomSMTP>&)>
      sendJobEmail;
  std::function<void(const std::string& templateText, const std::optional<Kva>&, const Job&,
                     const Customer&, const Store&, const std::optional<CustomSMTP>&)>
      sendKVAEmail;
  std::function<void(const Job&, const Customer&, const Status&, const Store&,
                     const std::optional<CustomSMTP>&,
                     const std::optional<std::string>& parcelService,
                     const std::optional<std::string>& trackingNumber)>
      sendStatusNotificationEmail;
  // Whether the shop's mails have a server (its own or the built-in one); absent:
  // assumed, and a missing server fails like any mail.
  std::function<bool(const std::optional<CustomSMTP>&)> serverSetUp;
  // The shop's answer to a partner workshop's cost estimate.
  std::function<void(const ExternalKVA&, const Job&, const std::string& recipient, const Store&,
                     const std::optional<CustomSMTP>&)>
      sendThirdPartyKVAEmail;

  // The senders every new job repository starts with. The senders build on the
  // repositories, so the program installs its own once at start; until then a
  // save logs each notice as not sent and writes no notice line.
  static JobMailSenders standard();
  static void setStandard(JobMailSenders senders);
};

// What one save takes, and what it counts, releases and deletes with its commit
// (job_save_journal.h).
struct JobSavePlan;

// Jobs in the shop's database. Every collaborator (statistics, faults, devices and
// the repositories built per save) works on the same backend client.
class AppwriteJobRepository : public JobRepository {
 public:
  explicit AppwriteJobRepository(const std::shared_ptr<backend::BackendClient>& client);

  PagedResult<Job> queryJobs(const std::string& searchText, bool archived,
                             const JobQueryOptions& options = {}) override;
  Job getJobById(const std::string& id) override;
  std::optional<Job> getJobByReturnCard(const std::string& returnCard) override;
  std::optional<Job> getJobByNumber(const std::string& number) override;
  std::vector<Job> listAllJobs() override;
  PagedResult<JobOverview> listJobsByMaintenanceId(const std::string& maintenanceId,
                                                   long long offset) override;
  PagedResult<JobOverview> listJobsByCustomerId(const std::string& customerId, long long offset,
                                                long long count = frame::kPageSize) override;
  void updateJobCustomer(const std::string& jobId, const Customer& customer) override;
  void deleteJob(const Job& job) override;
  std::vector<CsvRow> generateCsvRows() override;
  frame::StreamSubscription job(std::function<void(std::optional<Job>)> listener,
                                bool onlyCreated = false) override;
  std::map<std::string, std::string> downloadHistorieImages(
      const std::vector<std::string>& fileIds) override;
  std::string downloadSignature(const std::string& fileId) override;
  PagedResult<DeliveryTarget> queryDeliveryTargets(const std::string& searchText) override;
  void deleteDeliveryTarget(const std::string& id) override;

  Job createJob(const Job& job, const Customer& customer, const Device& device,
                const std::string& worker, const Store& store,
                const std::vector<std::string>& imageTrash,
                JobSaveMailReport* mailReport = nullptr) override;
  Job updateJob(const Job& job, const std::string& worker, const Job& oldJob,
                const Customer& customer, const Store& store,
                const std::optional<std::string>& parcelService,
                const std::vector<std::string>& imageTrash,
                const std::optional<std::string>& trackingNumber,
                const std::optional<Kva>& kva = std::nullopt,
                JobSaveMailReport* mailReport = nullptr) override;
  long long getNextJobNumber() override;
  void updateJobNumber(long long n) override;

  Job changeComplementaryData(const Job& job, const std::optional<Job>& oldJob,
                              const std::vector<std::string>& imageTrash, const std::string& worker,
                              const Store& store,
                              const std::optional<Kva>& kva = std::nullopt) override;
  Job changeComplementaryDataPostSave(const Job& job, const std::optional<Job>& oldJob,
                                      const Store& store) override;
  std::vector<std::string> noteUsedParts(const Job& job, const std::optional<Job>& oldJob) override;
  void markImagesForDeletion(const std::vector<std::string>& fileIds,
                             const std::string& jobId) override;
  void removeImagesFromDeletion(const std::string& jobId) override;

  // Completes or undoes the saves that a program ended in the middle of (gone from this
  // machine, or silent for longer than a save may take); each save runs this first.
  // Returns how many it put right.
  int finishInterruptedSaves() override;

  // ---- kiosk and partner-workshop jobs (job_external.cpp) ----
  ExternalJobResult createExternalJob(const Store& store, const std::optional<Branch>& branch,
                                      const Status& status, const Device& device,
                                      const std::vector<Error>& faults,
                                      const std::optional<Customer>& customer,
                                      const std::string& signaturePng,
                                      const ExternalJobForm& form) override;
  RegularCustomerMatch matchRegularCustomerJob(const std::string& numberName,
                                               const std::string& imeiSN) override;
  ThirdPartyJobData getThirdPartyJobByNumber(const std::string& storeNumber,
                                             const std::string& jobNumber,
                                             const std::string& jobPin) override;
  void updateThirdPartyJob(const std::string& storeNumber, const std::string& jobNumber,
                           const std::string& jobPin, const Job& job) override;
  void createThirdPartyKva(const std::string& storeNumber, const std::string& jobNumber,
                           const std::string& jobPin, const Job& job,
                           const ExternalKVA& kva) override;
  Job changeThirdPartyKvaStatus(const Job& job, const ExternalKVA& kva, bool accepted,
                                const Store& store) override;
  std::optional<ExternalKVA> getMostRecentUndecidedThirdPartyKva(const std::string& jobId) override;
  // ---- end kiosk and partner-workshop jobs ----

  // ---- invoice positions (job_invoice_positions.cpp) ----
  std::vector<InvoicePosition> generateInvoicePositionsJob(
      const std::vector<Job>& jobs, bool showImei,
      std::map<std::string, Device>* devices = nullptr) override;
  std::vector<InvoicePosition> generateInvoicePositionsKvas(
      const std::vector<std::pair<Job, Kva>>& estimates, bool showImei) override;
  // ---- end invoice positions ----

  // The e-mail senders of the save; the program's own unless replaced.
  JobMailSenders mail = JobMailSenders::standard();

 private:
  // Takes the next number from the store's counter in one atomic step.
  long long takeJobNumber();
  Job writeJob(const Job& job, const Customer& customer, bool create);
  // The editor's job moved onto the stored one, which changed since the editor opened
  // oldJob: {the job to save, the stored job it is based on}. Throws
  // frame::ChangedElsewhere where both changed a field.
  std::pair<Job, Job> rebaseOnStored(const Job& edited, const Job& oldJob,
                                     const Customer& customer);
  // Writes the job alone, refused (JobChangedMeanwhile) unless the stored job is still
  // the one of `basedOn`.
  Job writeJobOver(const Job& job, const Customer& customer, const DateTime& basedOn);
  // Throws JobChangedMeanwhile when the stored job is not the one of `basedOn`.
  void requireStoredVersion(const std::string& jobId, const DateTime& basedOn);
  DateTime storedVersion(const std::string& jobId);
  // The written job with the version the server stored for it.
  Job asStoredNow(Job written);
  std::optional<Kva> estimateToMail(const Job& job);
  // The side effects and the write of one save under its journal entry.
  Job saveWithJournal(const Job& job, const std::optional<Job>& oldJob, const Customer& customer,
                      const std::vector<std::string>& imageTrash, const std::string& worker,
                      const Store& store, const std::optional<Kva>& kva);
  Job changeComplementaryDataRun(const Job& job, const std::optional<Job>& oldJob,
                                 const std::vector<std::string>& imageTrash,
                                 const std::string& worker, const Store& store,
                                 const std::optional<Kva>& kva, JobSavePlan& plan);
  // Runs the counters, releases and marks the plan gathered, without a job to write.
  void applyPlanNow(const Job& job, const std::string& worker, JobSavePlan& plan);
  // The steps of that run, in the order it takes them.
  struct SideEffectRun;
  void recordStatusChange(SideEffectRun& run);
  void giveBackArchivedJobsHoldings(SideEffectRun& run);
  void countFaults(SideEffectRun& run);
  void countManufacturers(SideEffectRun& run);
  void keepGivenEstimate(SideEffectRun& run);
  void moveEstimateWithStatus(SideEffectRun& run);
  void moveStoragePlace(SideEffectRun& run);
  void switchLoaner(SideEffectRun& run);
  void updateHistoryPictures(SideEffectRun& run);
  void deleteTrashedPictures(SideEffectRun& run);
  void storeNewDeliveryTarget(SideEffectRun& run);
  void recordNewDeliveryNote(SideEffectRun& run);
  void bookAddedParts(SideEffectRun& run);
  void releaseRemovedParts(SideEffectRun& run);
  std::vector<std::string> uploadPictures(const Job& job, const std::vector<std::string>& pictures,
                                          JobSavePlan& plan);

  std::shared_ptr<backend::BackendClient> client_;
  backend::Databases databases_;
  backend::Functions functions_;
  backend::Realtime realtime_;
  AppwriteStatisticsRepository statistics_;
  AppwriteErrorRepository errors_;
  AppwriteDeviceRepository devices_;
};

// A history picture's file name: store id, job id, IMEI and a number taken from the
// first byte. Throws for a picture without bytes.
std::string historyPictureFileName(const std::string& storeId, const std::string& jobId,
                                   const std::string& imei, const std::string& bytes);

}  // namespace korvanto
