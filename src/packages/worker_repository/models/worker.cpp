#include "packages/worker_repository/models/worker.h"

namespace korvanto {

Worker Worker::copyWith(const WorkerChanges& c) const {
  Worker w = *this;
  w.id = keepOr(c.id, id);
  w.updatedAt = keepOr(c.updatedAt, updatedAt);
  w.profilePicture = c.profilePicture.apply(profilePicture);
  w.profilePictureId = c.profilePictureId.apply(profilePictureId);
  return w;
}

}  // namespace korvanto
