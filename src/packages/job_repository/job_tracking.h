#pragma once
// The customer's status page of one job, asked of the shop data service by anybody:
// the shop's id, the job number and the day of intake prove the claim.
#include <memory>
#include <string>

#include "platform/backend/backend.h"

namespace korvanto {

// What the status page shows of a job: nothing about the customer.
struct TrackedJob {
  std::string number;
  std::string status;
  std::string manufacturer;
  std::string modell;
  std::string createdAt;  // the backend's timestamps
  std::string updatedAt;
  bool archived = false;
  bool operator==(const TrackedJob&) const = default;
};

// The job of that shop with that number taken in on that day ("yyyy-MM-dd"); throws a
// German text when there is none.
TrackedJob trackJob(const std::shared_ptr<backend::BackendClient>& client,
                    const std::string& storeId, const std::string& jobNumber,
                    const std::string& date);

}  // namespace korvanto
