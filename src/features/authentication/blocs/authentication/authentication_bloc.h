#pragma once
// Whether somebody is signed in, and which account it is. The root shows the welcome
// screen, the splash screen, home or the start-up error screen from this state.
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/json.h"
#include "packages/user_repository/user_repo.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

enum class AuthenticationStatus { unknown, authenticated, unauthenticated, error };

struct AuthenticationState {
  AuthenticationStatus status = AuthenticationStatus::unknown;
  std::optional<Json> user;            // the account; only when authenticated
  // The error's text with error; with unauthenticated why the session ended, when it
  // ended elsewhere (another window signed out).
  std::optional<std::string> message;

  bool operator==(const AuthenticationState&) const = default;
};

struct AuthenticationStarted {};
struct AuthenticationSubscribe {};
struct AuthenticationUserChanged {
  std::optional<Json> user;  // none: signed out
};
struct AuthenticationLogout {};
// Something happened to the account (a session made or ended): is the own one still there?
struct AuthenticationCheckSession {};

// Shown on the sign-in screen when the session ended in another window or program.
inline constexpr const char* kSessionEndedElsewhere =
    "Sie wurden abgemeldet, weil Ihre Sitzung in einem anderen Fenster beendet wurde. Bitte "
    "melden Sie sich erneut an.";

using AuthenticationEvent =
    std::variant<AuthenticationSubscribe, AuthenticationStarted, AuthenticationUserChanged,
                 AuthenticationLogout, AuthenticationCheckSession>;

class AuthenticationBloc : public Bloc<AuthenticationEvent, AuthenticationState> {
 public:
  explicit AuthenticationBloc(std::shared_ptr<UserRepository> users, BlocOptions options = {});
  ~AuthenticationBloc() override;

  // Borrowed by the sign-in form and the user container.
  const std::shared_ptr<UserRepository>& userRepository() const { return users_; }

 protected:
  void onEvent(const AuthenticationEvent& event) override;

 private:
  void started();
  void subscribe();
  void userChanged(const std::optional<Json>& user);
  void logout();
  void checkSession();
  void cancelAccountSubscription();

  std::shared_ptr<UserRepository> users_;
  // The account's realtime stream; shared with close(), which may run on the GUI thread.
  struct Watch;
  std::shared_ptr<Watch> watch_;
};

}  // namespace korvanto
