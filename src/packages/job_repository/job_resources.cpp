/*
 * Passes the job save's calls on neighbouring records to the repositories that own them. Each
 * method builds its repository for that one call, from the shared databases_ and client_ and a new
 * Realtime, so no repository state survives from one call to the next. What a repository throws
 * goes straight to the caller; refreshStock is the exception and logs it instead.
 */
#include "packages/job_repository/job_resources.h"

#include "core/logger.h"
#include "core/store_context.h"
#include "packages/kva_repository/appwrite_kva_repository.h"
#include "packages/loaner_repository/appwrite_loaner_repository.h"
#include "packages/maintenance_repository/appwrite_maintenance_repository.h"
#include "packages/part_repository/appwrite_part_repository.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/storage_place_repository/appwrite_storage_place_repository.h"

namespace korvanto::job_resources {

namespace {
backend::Realtime resourceRealtime(const std::shared_ptr<backend::BackendClient>& c) {
  return backend::Realtime(c);
}
}  // namespace

void Resources::useStoragePlace(const std::string& placeId, const Job& job) {
  AppwriteStoragePlaceRepository(databases_, resourceRealtime(client_))
      .useStoragePlace(placeId, job);
}

void Resources::freeStoragePlace(const std::string& placeId) {
  AppwriteStoragePlaceRepository(databases_, resourceRealtime(client_)).freeStoragePlace(placeId);
}

void Resources::useLoaner(const std::string& loanerId, const Job& job, const std::string& worker) {
  AppwriteLoanerRepository(databases_, resourceRealtime(client_)).useLoaner(loanerId, job, worker);
}

void Resources::freeLoaner(const std::string& loanerId, const Job& job, const std::string& worker) {
  AppwriteLoanerRepository(databases_, resourceRealtime(client_)).freeLoaner(loanerId, job, worker);
}

void Resources::executedMaintenance(const std::string& maintenanceId) {
  AppwriteMaintenanceRepository(databases_, resourceRealtime(client_))
      .executedMaintenance(maintenanceId);
}

std::optional<Kva> Resources::getMostRecentKva(const std::string& jobId) {
  return AppwriteKvaRepository(databases_, resourceRealtime(client_)).getMostRecentKva(jobId);
}

Kva Resources::createKva(const Kva& kva) {
  return AppwriteKvaRepository(databases_, resourceRealtime(client_)).createKva(kva);
}

void Resources::withdrawKva(const Kva& created) {
  AppwriteKvaRepository(databases_, resourceRealtime(client_)).withdrawKva(created);
}

void Resources::updateKva(const Kva& kva, const std::string& id) {
  AppwriteKvaRepository(databases_, resourceRealtime(client_)).updateKva(kva, id);
}

void Resources::changeKvaStatus(const Kva& kva, const Status& status) {
  AppwriteKvaRepository(databases_, resourceRealtime(client_)).changeKvaStatus(kva, status);
}

std::vector<std::string> Resources::useParts(const std::vector<std::string>& codes, bool free,
                                             bool jobTarget,
                                             const std::optional<std::string>& targetId,
                                             const std::optional<std::string>& targetNumber) {
  PartBooking booking{.free = free, .targetId = targetId, .targetNumber = targetNumber};
  // With free set, the caller's jobTarget is ignored and the field keeps the default of
  // PartBooking; the target id and number are passed on either way.
  if (!free) booking.jobTarget = jobTarget;
  return AppwritePartRepository(databases_, backend::Storage(client_), resourceRealtime(client_))
      .useParts(codes, booking);
}

// Looks the code up without booking anything, so the answer may be outdated by the time useParts
// runs. A code that matches no unit gives nullopt, just like a unit that is free or belongs to
// this job.
std::optional<std::string> Resources::unitHeldElsewhere(const std::string& code,
                                                        const std::string& jobId) {
  const auto mapping =
      AppwritePartRepository(databases_, backend::Storage(client_), resourceRealtime(client_))
          .mapIndividualPartsToPartsById({code});
  // A used unit without a target id compares as an empty string, so it counts as held elsewhere
  // for any real job id. For example, a used unit with target "A" gives its short code when asked
  // for job "B" and nullopt for job "A". Units of service products never block.
  for (const auto& [unit, product] : mapping.units)
    if (unit.used && !product.service && unit.targetId.value_or("") != jobId) return unit.shortCode;
  return std::nullopt;
}

// The serial step has counted the products' stock under its lock; counting again here
// would race with the steps of other programs and could write back an older count.
void Resources::refreshStock(const std::vector<std::string>& partIds) {
  // The ids only decide whether there is anything to do; the reload below covers the warning
  // statistics as a whole and is not given them.
  if (partIds.empty()) return;
  try {
    AppwritePartRepository(databases_, backend::Storage(client_), resourceRealtime(client_))
        .reloadWarningStatistics();
  } catch (const std::exception& e) {
    // A failed reload is logged and goes no further, so the caller carries on as if it had
    // succeeded.
    logger().e("Statistik der Warnbestände konnte nicht aktualisiert werden ", e);
  }
}

}  // namespace korvanto::job_resources
