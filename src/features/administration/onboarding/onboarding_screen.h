#pragma once
// The first-run wizard's page: the step of the container's status, a back arrow on the
// steps that have one, the loading overlay and a bar for each failure.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/administration/onboarding/onboarding_bloc.h"

class QVBoxLayout;

namespace korvanto {

class CustomAppBar;
class CustomTextField;
class LoadingOverlay;
class UrlImageLoader;

struct OnboardingScreenOptions {
  std::function<void()> onClose;  // the status became close: the page goes
  UrlImageLoader* images = nullptr;  // template pictures; null: the program's loader
};

class OnboardingScreen : public QWidget {
 public:
  // objectName onboarding; the step's widget onboarding.step.<status>, its button
  // onboarding.next, the back arrow onboarding.back, cards onboarding.card<i>.
  OnboardingScreen(std::shared_ptr<OnboardingBloc> bloc, OnboardingScreenOptions options,
                   QWidget* parent = nullptr);
  ~OnboardingScreen() override;

  void render(const OnboardingState& state);

 private:
  QWidget* infoStep(const QString& title, const QString& text, int picture,
                    const QString& button, std::function<void()> onPressed);
  QWidget* storeStep(const OnboardingState& state);
  QWidget* templateStep(const OnboardingState& state, bool devices);
  QWidget* uploadingStep(const OnboardingState& state);
  QWidget* stepFor(const OnboardingState& state);
  // The shop fields' texts as typed.
  OnboardingShopData typedShop() const;

  std::shared_ptr<OnboardingBloc> bloc_;
  OnboardingScreenOptions options_;
  CustomAppBar* bar_;
  QVBoxLayout* column_;
  QWidget* content_;
  LoadingOverlay* loading_;
  QWidget* step_ = nullptr;
  std::vector<CustomTextField*> fields_;  // the shop step's, in OnboardingShopData order
  std::optional<OnboardingState> shown_;
  bool closed_ = false;
};

// The status before this one (the back arrow's target).
OnboardingStatus onboardingPrevious(OnboardingStatus status);

}  // namespace korvanto
