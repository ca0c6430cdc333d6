#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/backend.h"

namespace korvanto {

// What the user management needs of the server beyond documents: its accounts and team
// memberships (the embedded backend's own, or a shop server's users and teams API).
class AccountServer {
 public:
  virtual ~AccountServer() = default;
  virtual backend::BackendClient& client() = 0;
  virtual std::optional<std::string> findUserByEmail(const std::string& email) = 0;
  // The new account's id.
  virtual std::string createUser(const std::string& email, const std::string& password,
                                 const std::string& name) = 0;
  virtual void updateUser(const std::string& userId, const std::string& email,
                          const std::string& name) = 0;
  // The account's preferences (an object), and all of them replaced.
  virtual Json userPrefs(const std::string& userId) = 0;
  virtual void updateUserPrefs(const std::string& userId, const Json& prefs) = 0;
  // Also ends the account's sessions.
  virtual void updatePassword(const std::string& userId, const std::string& password) = 0;
  virtual void deleteUser(const std::string& userId) = 0;
  // Makes the account a member with these roles, or gives a member these roles.
  virtual void setMembership(const std::string& teamId, const std::string& userId,
                             const std::vector<std::string>& roles) = 0;
};

// One request for the caller over the given server: the function's answer as JSON text.
std::string answerUserManagement(const backend::FunctionCall& call, AccountServer& server);

// The user-management function: lists, creates, edits and deletes the accounts of the
// caller's own shop, keeping account, team membership (role "admin") and the branch's
// "connectedWorkers" consistent. Only an admin of the team creates, deletes, edits
// others or gives the admin role; a worker edits only himself. Team and database are
// always the caller's own, whatever ids the request names. An edit that names the worker
// as the editor opened it ("base") writes only the fields changed since; a field changed
// at another place to another value refuses it, with "conflicts" (the keys) and "current"
// (the stored fields) in the reply beside its "error".
void registerUserManagementFunction();

}  // namespace korvanto
