/*
 * Asks the shop data service for the public state of one job, by store, job number and date, and
 * copies the answer into a TrackedJob.
 */
#include "packages/job_repository/job_tracking.h"

#include <stdexcept>

#include "packages/repository_frame/repository_frame.h"

namespace korvanto {

TrackedJob trackJob(const std::shared_ptr<backend::BackendClient>& client,
                    const std::string& storeId, const std::string& jobNumber,
                    const std::string& date) {
  const Json answer = frame::callFunction(
      backend::Functions(client), ids::shopDataService,
      Json{{"storeID", storeId}, {"action", "trackJob"}, {"jobNumber", jobNumber}, {"date", date}});
  auto job = answer.find("job");
  // An answer without a job object is the not-found case and ends in an exception, so callers
  // never get an empty TrackedJob for it.
  if (job == answer.end() || !job->is_object())
    throw std::runtime_error("Auftrag konnte nicht gefunden werden");
  TrackedJob out;
  // Fields missing from the answer become empty strings, and a missing archived flag means false.
  out.number = job->value("number", std::string());
  out.status = job->value("status", std::string());
  out.manufacturer = job->value("manufacturer", std::string());
  out.modell = job->value("modell", std::string());
  out.createdAt = job->value("createdAt", std::string());
  out.updatedAt = job->value("updatedAt", std::string());
  out.archived = job->value("archived", false);
  return out;
}

}  // namespace korvanto
