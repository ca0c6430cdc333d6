#include "app/repositories.h"

#include "packages/branch_repository/appwrite_branch_repository.h"
#include "packages/condition_repository/appwrite_condition_repository.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/kva_repository/appwrite_kva_repository.h"
#include "packages/loaner_repository/appwrite_loaner_repository.h"
#include "packages/maintenance_repository/appwrite_maintenance_repository.h"
#include "packages/part_repository/appwrite_part_repository.h"
#include "packages/process_repository/appwrite_process_repository.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"
#include "packages/status_repository/appwrite_status_repository.h"
#include "packages/storage_place_repository/appwrite_storage_place_repository.h"
#include "packages/store_repository/appwrite_store_repository.h"
#include "packages/user_repository/appwrite_user_repository.h"
#include "packages/worker_repository/appwrite_worker_repository.h"

namespace korvanto {

Repositories makeRepositories(const std::shared_ptr<backend::BackendClient>& client) {
  Repositories r;
  r.branches = std::make_shared<AppwriteBranchRepository>(client);
  r.conditions = std::make_shared<AppwriteConditionRepository>(client);
  r.devices = std::make_shared<AppwriteDeviceRepository>(client);
  r.errors = std::make_shared<AppwriteErrorRepository>(client);
  r.jobs = std::make_shared<AppwriteJobRepository>(client);
  r.kvas = std::make_shared<AppwriteKvaRepository>(client);
  r.loaners = std::make_shared<AppwriteLoanerRepository>(client);
  r.maintenances = std::make_shared<AppwriteMaintenanceRepository>(client);
  r.parts = std::make_shared<AppwritePartRepository>(client);
  r.processes = std::make_shared<AppwriteProcessRepository>(client);
  r.statistics = std::make_shared<AppwriteStatisticsRepository>(client);
  r.statuses = std::make_shared<AppwriteStatusRepository>(client);
  r.storagePlaces = std::make_shared<AppwriteStoragePlaceRepository>(client);
  r.store = std::make_shared<AppwriteStoreRepository>(client);
  r.user = std::make_shared<AppwriteUserRepository>(client);
  r.workers = std::make_shared<AppwriteWorkerRepository>(client);
  return r;
}

}  // namespace korvanto
