#pragma once
#include <optional>
#include <string>

#include "packages/branch_repository/models/branch.h"
#include "packages/user_repository/entities/my_user_entity.h"
#include "packages/worker_repository/models/worker.h"

namespace korvanto {

struct MyUserChanges {
  std::optional<bool> admin;
  std::optional<Branch> branch;
};

// The signed-in user with the branch it works in. The default value is the empty
// user, which stands for "no user".
struct MyUser {
  std::string id;
  std::string email;
  std::string firstName;
  std::string lastName;
  std::optional<std::string> profilePicture;
  std::optional<Branch> branch;
  bool admin = false;

  bool operator==(const MyUser&) const = default;

  static MyUser empty() { return {}; }
  // Without branch.
  static MyUser fromEntity(const MyUserEntity& e);
  MyUser copyWith(const MyUserChanges& c) const;
  bool isEmpty() const { return *this == empty(); }
  bool isNotEmpty() const { return !isEmpty(); }
  // The user as a worker of the current shop, updated now, without picture.
  Worker toWorker() const;
};

}  // namespace korvanto
