#pragma once
// One sign-in attempt of the sign-in form: the account's session is made, the cache
// forgets everything of the previous shop, and the authentication state learns of the
// account.
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "packages/user_repository/user_repo.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

class AuthenticationBloc;

enum class SignInStatus { initial, process, success, failure };

struct SignInState {
  SignInStatus status = SignInStatus::initial;
  std::optional<std::string> message;  // the failure text, only with failure

  bool operator==(const SignInState&) const = default;
};

struct SignInRequired {
  std::string email;
  std::string password;
};
using SignInEvent = std::variant<SignInRequired>;

class SignInBloc : public Bloc<SignInEvent, SignInState> {
 public:
  SignInBloc(std::shared_ptr<AuthenticationBloc> authentication,
             std::shared_ptr<UserRepository> users, BlocOptions options = {});
  ~SignInBloc() override;

 protected:
  void onEvent(const SignInEvent& event) override;

 private:
  void signIn(const SignInRequired& request);

  std::shared_ptr<AuthenticationBloc> authentication_;
  std::shared_ptr<UserRepository> users_;
};

}  // namespace korvanto
