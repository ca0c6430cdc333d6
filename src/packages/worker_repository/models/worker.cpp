/*
 * Copies workers with changes and converts an editor's account to and from JSON.
 */
#include "packages/worker_repository/models/worker.h"

namespace korvanto {

Worker Worker::copyWith(const WorkerChanges& c) const {
  // Starts from a full copy, so names, email and admin rights pass through unchanged.
  Worker w = *this;
  w.id = keepOr(c.id, id);
  w.updatedAt = keepOr(c.updatedAt, updatedAt);
  w.profilePicture = c.profilePicture.apply(profilePicture);
  w.profilePictureId = c.profilePictureId.apply(profilePictureId);
  return w;
}

Json WorkerAccount::toJson() const {
  Json j = worker.toEntity().toJson();
  j["branchID"] = branchId;
  return j;
}

WorkerAccount WorkerAccount::fromJson(const Json& json) {
  // A missing branch becomes empty, while the worker's own keys are required.
  return {Worker::fromEntity(WorkerEntity::fromJson(json)), json::stringOr(json, "branchID", "")};
}

}  // namespace korvanto
