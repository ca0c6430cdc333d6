#pragma once
// Sign-in and sign-out, the signed-in account, its team and its user record.
#include <functional>
#include <string>

#include "core/json.h"
#include "packages/user_repository/models/my_user.h"

#include "packages/repository_frame/repository_frame.h"

namespace korvanto {

class UserRepository {
 public:
  virtual ~UserRepository() = default;
  // Fails with a German text that the sign-in form shows.
  virtual void signIn(const std::string& email, const std::string& password) = 0;
  virtual void logOut() = 0;
  // The account record; without a session the backend's 401 error.
  virtual Json getCurrentUser() = 0;
  virtual std::string getUserTeamID() = 0;
  // The empty user on any failure.
  virtual MyUser getCurrentMyUser() = 0;
  // One flag per change of the account: true when the message carries no session secret.
  // The listener runs on the backend's dispatcher thread.
  [[nodiscard]] virtual frame::StreamSubscription user(std::function<void(bool)> listener) = 0;
};

}  // namespace korvanto
