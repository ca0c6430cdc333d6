#pragma once
// Repair jobs: reads, search, the save with everything around it, and the job numbers.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/utils/save_csv_file.h"
#include "packages/customer_repository/models/customer.h"
#include "packages/device_repository/models/device.h"
#include "packages/error_repository/models/error.h"
#include "packages/job_repository/models/delivery_target.h"
#include "packages/job_repository/models/job.h"
#include "packages/job_repository/models/job_overview.h"
#include "packages/kva_repository/models/kva.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/store_repository/models/store.h"

namespace korvanto {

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

class JobRepository {
 public:
  virtual ~JobRepository() = default;

  // Newest number first; each job with its status attached when it could be found.
  virtual PagedResult<Job> queryJobs(const std::string& searchText, bool archived,
                                     const JobQueryOptions& options = {}) = 0;
  virtual Job getJobById(const std::string& id) = 0;
  // The newest open job that carries the card; none when there is none.
  virtual std::optional<Job> getJobByReturnCard(const std::string& returnCard) = 0;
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

  // The save. The job's status record names the status in the notice lines.
  virtual Job createJob(const Job& job, const Customer& customer, const Device& device,
                        const std::string& worker, const Store& store,
                        const std::vector<std::string>& imageTrash) = 0;
  virtual Job updateJob(const Job& job, const std::string& worker, const Job& oldJob,
                        const Customer& customer, const Store& store,
                        const std::optional<std::string>& parcelService,
                        const std::vector<std::string>& imageTrash,
                        const std::optional<std::string>& trackingNumber,
                        const std::optional<Kva>& kva = std::nullopt) = 0;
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
};

}  // namespace korvanto
