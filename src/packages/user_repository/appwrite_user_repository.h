/*
 * Implements the user repository over five backend handles and holds the German texts that a
 * failed sign-in shows. The account handle carries sign-in, sign-out and the account record, and
 * the teams handle finds the team and the role in it. The realtime handle reports account changes;
 * together with the databases and storage handles it also serves the branch lookup.
 */
#pragma once
#include "packages/repository_frame/repository_frame.h"
#include "packages/user_repository/user_repo.h"
#include "platform/backend/backend.h"

namespace korvanto {

// The texts sign-in fails with.
namespace signin_text {
inline constexpr const char* alreadySignedIn = "Sie sind bereits angemeldet.";
// For a 401 other than the one for an existing session.
inline constexpr const char* wrongCredentials = "E-Mail oder Passwort nicht korrekt.";
inline constexpr const char* tooManyAttempts =
    "Zu viele Login Versuche. Versuchen Sie es in einer Stunde erneut.";
// For backend errors without a text of their own; the backend's message is appended.
inline constexpr const char* failed = "Anmeldung fehlgeschlagen: ";  // followed by the cause
}  // namespace signin_text

class AppwriteUserRepository : public UserRepository {
 public:
  AppwriteUserRepository(backend::Account account, backend::Realtime realtime, backend::Teams teams,
                         backend::Databases databases, backend::Storage storage)
      : account_(std::move(account)),
        realtime_(std::move(realtime)),
        teams_(std::move(teams)),
        databases_(std::move(databases)),
        storage_(std::move(storage)) {}
  // All handles over one client.
  explicit AppwriteUserRepository(const std::shared_ptr<backend::BackendClient>& client)
      : AppwriteUserRepository(backend::Account(client), backend::Realtime(client),
                               backend::Teams(client), backend::Databases(client),
                               backend::Storage(client)) {}

  // Backend errors arrive as a runtime_error with one of the texts above; other exceptions are
  // logged and passed on unchanged.
  void signIn(const std::string& email, const std::string& password) override;
  void logOut() override;
  Json getCurrentUser() override;
  std::string getUserTeamID() override;
  // Logs a failure and returns the empty user, whereas getUserTeamID throws.
  MyUser getCurrentMyUser() override;
  frame::StreamSubscription user(std::function<void(bool)> listener) override;

 private:
  backend::Account account_;
  backend::Realtime realtime_;
  backend::Teams teams_;
  backend::Databases databases_;  // the user's branch
  backend::Storage storage_;
};

}  // namespace korvanto
