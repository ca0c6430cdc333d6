#include "packages/worker_repository/models/worker.h"

namespace korvanto {

Worker Worker::fromEntity(const WorkerEntity& e) {
  Worker w;
  static_cast<WorkerFields&>(w) = e;
  return w;
}

WorkerEntity Worker::toEntity() const {
  WorkerEntity e;
  static_cast<WorkerFields&>(e) = *this;
  return e;
}

Worker Worker::copyWith(const WorkerChanges& c) const {
  Worker w = *this;
  w.id = keepOr(c.id, id);
  w.updatedAt = keepOr(c.updatedAt, updatedAt);
  w.profilePicture = c.profilePicture.apply(profilePicture);
  w.profilePictureId = c.profilePictureId.apply(profilePictureId);
  return w;
}

}  // namespace korvanto
