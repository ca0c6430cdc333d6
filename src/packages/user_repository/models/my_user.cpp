/*
 * Converts the account entity into the user the program works with, and that user into a worker
 * record.
 */
#include "packages/user_repository/models/my_user.h"

#include "core/store_context.h"

namespace korvanto {

MyUser MyUser::fromEntity(const MyUserEntity& e) {
  MyUser u;
  u.id = e.id;
  u.email = e.email;
  u.firstName = e.firstName;
  u.lastName = e.lastName;
  u.profilePicture = e.profilePicture;
  u.admin = e.admin;
  return u;
}

MyUser MyUser::copyWith(const MyUserChanges& c) const {
  MyUser u = *this;
  if (c.admin) u.admin = *c.admin;
  // An absent branch keeps the old one, so a copy cannot clear it.
  if (c.branch) u.branch = c.branch;
  return u;
}

Worker MyUser::toWorker() const {
  Worker w;
  w.firstName = firstName;
  w.lastName = lastName;
  w.email = email;
  // Comes from the store context, not from the user, so the context must already hold the right
  // shop.
  w.storeID = StoreContext::storeId();
  w.admin = admin;
  w.id = id;
  w.updatedAt = DateTime::now();
  return w;
}

}  // namespace korvanto
