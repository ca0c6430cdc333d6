#pragma once
// The page shown while nobody is signed in: "Willkommen bei Korvanto" over the sign-in
// form. With the embedded backend and no shop in its data folder it also offers to set
// up the first shop on this computer.
#include <QWidget>
#include <memory>

class QPushButton;

namespace korvanto {

namespace backend {
class EmbeddedBackend;
}

class AuthenticationBloc;
class FirstShopBloc;
class SignInBloc;
class SignInScreen;

struct WelcomeOptions {
  // The embedded backend with the server's rights; nullptr with a remote server (then
  // no shop is offered).
  std::shared_ptr<backend::EmbeddedBackend> localServer;
};

class WelcomeScreen : public QWidget {
 public:
  // objectNames: welcome, welcome.title, welcome.firstShop; the form's under signIn.
  WelcomeScreen(std::shared_ptr<AuthenticationBloc> authentication, WelcomeOptions options = {},
                QWidget* parent = nullptr);
  // Closes the screen's own containers.
  ~WelcomeScreen() override;

  SignInScreen* signIn() const { return signIn_; }
  void openFirstShopDialog();

 private:
  std::shared_ptr<SignInBloc> signInBloc_;
  std::shared_ptr<FirstShopBloc> firstShop_;
  SignInScreen* signIn_;
  QPushButton* firstShopButton_;
};

}  // namespace korvanto
