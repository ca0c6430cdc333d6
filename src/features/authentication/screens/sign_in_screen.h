#pragma once
#include <functional>
// The sign-in form: e-mail, password with an eye to show it, "Einloggen". The form is
// checked before anything is sent; a failed sign-in shows the red message bar and the
// form stays filled in.
#include <QWidget>
#include <memory>
#include <optional>

#include "features/authentication/blocs/sign_in/sign_in_bloc.h"

class QToolButton;

namespace korvanto {

class CustomTextField;
class ContainerIconButton;

class SignInScreen : public QWidget {
 public:
  // objectNames: signIn.email, signIn.password, signIn.showPassword, signIn.submit
  explicit SignInScreen(std::shared_ptr<SignInBloc> bloc, QWidget* parent = nullptr);

  void render(const SignInState& state);
  // Fills the form and sends it (the first-shop dialog signs its new owner in).
  void signInWith(const QString& email, const QString& password);
  // A failed attempt the owner can explain better (no shop on this computer): true when it
  // showed its own message, so the screen shows none.
  std::function<bool()> explainFailure;

 private:
  void submit();
  void toggleObscure();
  void applyObscure();

  std::shared_ptr<SignInBloc> bloc_;
  CustomTextField* email_;
  CustomTextField* password_;
  QToolButton* eye_;
  ContainerIconButton* submit_;
  bool obscure_ = true;
  bool pending_ = false;  // an attempt was sent and has not been answered
  std::optional<SignInState> shown_;
};

}  // namespace korvanto
