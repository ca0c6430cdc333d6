#include "packages/job_repository/start_recovery.h"

#include "core/logger.h"
#include "packages/job_repository/job_repo.h"

namespace korvanto {

StartRecovery::StartRecovery(std::shared_ptr<JobRepository> jobs) : jobs_(std::move(jobs)) {}

StartRecovery::~StartRecovery() {
  wait();
}

void StartRecovery::storeLoaded(const std::string& databaseId) {
  std::lock_guard lock(mutex_);
  if (!jobs_ || databaseId.empty() || databaseId == done_) return;
  done_ = databaseId;
  if (run_.joinable()) run_.join();
  run_ = std::thread([jobs = jobs_] {
    try {
      if (const int finished = jobs->finishInterruptedSaves())
        logger().i("Beim Start abgebrochene Speichervorgänge abgeschlossen: " +
                   std::to_string(finished));
    } catch (const std::exception& e) {
      // the next save tries again before it writes
      logger().e("Abgebrochene Speichervorgänge nicht abgeschlossen: ", e);
    }
  });
}

void StartRecovery::wait() {
  std::lock_guard lock(mutex_);
  if (run_.joinable()) run_.join();
}

}  // namespace korvanto
