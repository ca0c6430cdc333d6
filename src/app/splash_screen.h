#pragma once
// Shown from sign-in until the shop is loaded: the logo fades in over 500 ms. Once shown
// it sets the layout from the window's width (mobile below 600 wide; the main window
// follows later changes) and reports a failed shop load, over which the root puts the
// start-up error page.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/authentication/blocs/store/store_bloc.h"

class QVariantAnimation;

namespace korvanto {

class SplashScreen : public QWidget {
 public:
  struct Options {
    // Decide the layout from the window's width after the first frame (once per run).
    bool decideLayout = true;
    // A failed load of the shop; the text of the failure.
    std::function<void(const QString& message)> onFailure;
  };

  // objectName: splash
  SplashScreen(std::shared_ptr<StoreBloc> store, Options options, QWidget* parent = nullptr);

  qreal opacity() const { return opacity_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void decideLayout();

  std::shared_ptr<StoreBloc> store_;
  Options options_;
  QVariantAnimation* fade_;
  qreal opacity_ = 0;
  bool decided_ = false;
  std::optional<StoreStatus> lastStatus_;
};

}  // namespace korvanto
