#pragma once
// The calls the job save makes on the records around a job: storage places, loaners,
// maintenances, cost estimates and part units, each through its own repository on
// the job repository's backend client.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "packages/job_repository/models/job.h"
#include "packages/kva_repository/models/kva.h"
#include "packages/status_repository/models/status.h"
#include "platform/backend/backend.h"

namespace korvanto::job_resources {

class Resources {
 public:
  explicit Resources(std::shared_ptr<backend::BackendClient> client)
      : client_(std::move(client)), databases_(client_) {}

  void useStoragePlace(const std::string& placeId, const Job& job);
  void freeStoragePlace(const std::string& placeId);
  void useLoaner(const std::string& loanerId, const Job& job, const std::string& worker);
  void freeLoaner(const std::string& loanerId, const Job& job, const std::string& worker);
  void executedMaintenance(const std::string& maintenanceId);
  std::optional<Kva> getMostRecentKva(const std::string& jobId);
  Kva createKva(const Kva& kva);
  void withdrawKva(const Kva& created);
  void updateKva(const Kva& kva, const std::string& id);
  void changeKvaStatus(const Kva& kva, const Status& status);
  // Books the units named by the codes (an 8-character short code or a unit id) into
  // a job, or back into stock with free; the ids of the units booked.
  std::vector<std::string> useParts(const std::vector<std::string>& codes, bool free,
                                    bool jobTarget, const std::optional<std::string>& targetId,
                                    const std::optional<std::string>& targetNumber);
  // The short code of the unit the code names when another target holds it.
  std::optional<std::string> unitHeldElsewhere(const std::string& code, const std::string& jobId);
  // Recounts the free units of the products and the warning count.
  void refreshStock(const std::vector<std::string>& partIds);

 private:
  std::shared_ptr<backend::BackendClient> client_;
  backend::Databases databases_;
};

}  // namespace korvanto::job_resources
