#pragma once
// The start-up error screen: "Oh nein!", what went wrong, and "Zum Login", which signs
// out so the root shows the welcome screen. Without an authentication (a program that may
// not start at all) the button is "Beenden" and closes the window.
#include <QWidget>
#include <memory>
#include <optional>

namespace korvanto {

class AuthenticationBloc;

class ErrorScreen : public QWidget {
 public:
  // objectNames: error, error.title, error.text, error.message, error.toLogin (error.quit)
  ErrorScreen(std::shared_ptr<AuthenticationBloc> authentication, std::optional<QString> message,
              QWidget* parent = nullptr);

 private:
  std::shared_ptr<AuthenticationBloc> authentication_;
};

}  // namespace korvanto
