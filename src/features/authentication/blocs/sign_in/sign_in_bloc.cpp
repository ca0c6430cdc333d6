/*
 * Carries out a sign-in and hands the account to the authentication container. The cache is
 * emptied before the session is made, and success is emitted only after the account's events are
 * queued. An exception on the way ends in failure with its text.
 */
#include "features/authentication/blocs/sign_in/sign_in_bloc.h"

#include "core/cache.h"
#include "core/logger.h"
#include "features/authentication/blocs/authentication/authentication_bloc.h"

namespace korvanto {

SignInBloc::SignInBloc(std::shared_ptr<AuthenticationBloc> authentication,
                       std::shared_ptr<UserRepository> users, BlocOptions options)
    : Bloc(SignInState{}, options),
      authentication_(std::move(authentication)),
      users_(std::move(users)) {}

SignInBloc::~SignInBloc() {
  close();
}

void SignInBloc::onEvent(const SignInEvent& event) {
  std::visit(overloaded{[this](const SignInRequired& e) { signIn(e); }}, event);
}

void SignInBloc::signIn(const SignInRequired& request) {
  // The fresh state drops the text of an earlier failure.
  emit(SignInState{SignInStatus::process, std::nullopt});
  try {
    // Nothing of a previous shop or user may be reused: a second shop would read the
    // first one's logo, records or statistics document.
    clearCacheAtSignIn();
    users_->signIn(request.email, request.password);
    // Read before anything is queued: if this throws, the authentication container hears nothing
    // of the attempt.
    Json account = users_->getCurrentUser();
    authentication_->add(AuthenticationSubscribe{});
    authentication_->add(AuthenticationUserChanged{std::move(account)});
    emit(SignInState{SignInStatus::success, std::nullopt});
  } catch (const std::exception& e) {
    logger().e("authentication failed ", e);
    emit(SignInState{SignInStatus::failure, std::string(e.what())});
  }
}

}  // namespace korvanto
