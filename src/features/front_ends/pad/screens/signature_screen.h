#pragma once
// The signature pad's page: offers while idle, the signature view for an intake or a
// hand-back, the lock-code chooser for a code request, and a confirmation after a
// signature. Only the shop's PIN leaves it; an empty PIN never does.
#include <QWidget>
#include <functional>
#include <memory>

#include "features/front_ends/pad/blocs/signature_bloc.h"
#include "features/front_ends/pad/screens/pad_texts.h"

class QLabel;
class QStackedWidget;

class QBoxLayout;

namespace korvanto {

class Carousel;
class CustomTextField;
class LoadingOverlay;
class SignaturePadView;

struct SignatureScreenOptions {
  PadShop shop;
  std::function<void()> leave;  // the right PIN was given
};

class SignatureScreen : public QWidget {
 public:
  SignatureScreen(std::shared_ptr<SignatureBloc> bloc, SignatureScreenOptions options,
                  QWidget* parent = nullptr);
  void setShop(const PadShop& shop);
  // The PIN prompt (back arrow, Escape, closing the window).
  void openExitPrompt();
  bool exitPromptOpen() const;
  // Confirms the prompt with its field's text.
  void confirmExit();
  const std::shared_ptr<SignatureBloc>& bloc() const { return bloc_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void render(const SignatureState& state);
  void showContent(const SignatureState& state);
  QWidget* makeCodeChooser();
  QWidget* makeConfirmation();
  void closeExitPrompt();

  std::shared_ptr<SignatureBloc> bloc_;
  SignatureScreenOptions options_;
  QStackedWidget* stack_;
  Carousel* carousel_;
  SignaturePadView* signature_;
  QWidget* chooser_;
  QBoxLayout* codeCards_ = nullptr;
  QWidget* confirmation_;
  QWidget* check_;
  LoadingOverlay* overlay_;
  QWidget* back_;
  QWidget* veil_;
  CustomTextField* pin_;
  std::optional<SignatureState> shown_;
};

}  // namespace korvanto
