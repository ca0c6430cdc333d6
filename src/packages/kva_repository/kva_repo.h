#pragma once
// The cost estimates of jobs; a job's estimates are told apart by their version.
#include <optional>
#include <string>
#include <vector>

#include "packages/kva_repository/models/kva.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/status_repository/models/status.h"

namespace korvanto {

class KvaRepository {
 public:
  virtual ~KvaRepository() = default;
  // The job's estimates, newest version first.
  virtual PagedResult<Kva> listJobKvas(const std::string& jobId, long long count = 25) = 0;
  virtual std::optional<Kva> getMostRecentKva(const std::string& jobId) = 0;
  virtual Kva getKvaById(const std::string& id) = 0;
  // Per job its newest estimate among those still asked or accepted.
  virtual std::vector<Kva> listAllPotentialKvas() = 0;
  // The writes keep the projected sales in step.
  virtual Kva createKva(const Kva& kva) = 0;
  virtual Kva updateKva(const Kva& kva, const std::string& id) = 0;
  virtual Kva changeKvaStatus(const Kva& kva, const Status& status) = 0;
};

}  // namespace korvanto
