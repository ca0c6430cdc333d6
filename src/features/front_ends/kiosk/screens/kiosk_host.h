#pragma once
// The page that hosts the current kiosk step over the shop's gradient, with the
// collapsible summary panel below it (not on the summary and the confirmation). A
// failure of the container shows once as a red message bar; the error step offers
// "Erneut versuchen".
//
// objectNames: kioskStep.host, kioskStep.card, kioskStep.panel, kioskStep.panelToggle,
// kioskStep.retry
#include <QWidget>
#include <functional>
#include <memory>

#include "features/front_ends/kiosk/blocs/kiosk_bloc.h"

class QVBoxLayout;

namespace korvanto {

class KioskHost : public QWidget {
 public:
  // close: leaves the host page (the start page then resets the kiosk).
  KioskHost(std::shared_ptr<KioskBloc> bloc, std::function<void()> close, QWidget* parent = nullptr);

  QWidget* currentStep() const { return step_; }
  KioskStatus shownStatus() const { return shown_; }
  bool panelOpen() const { return panelOpen_; }
  void togglePanel();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render(const KioskState& state);
  void showStep(KioskStatus status);

  std::shared_ptr<KioskBloc> bloc_;
  std::function<void()> close_;
  QWidget* background_;
  QWidget* card_;
  QVBoxLayout* cardLayout_;
  QWidget* step_ = nullptr;
  QWidget* panel_;
  QWidget* panelCards_;
  class QLabel* panelArrow_;
  KioskStatus shown_ = KioskStatus::error;
  bool hasStep_ = false;
  bool panelOpen_ = false;
};

}  // namespace korvanto
