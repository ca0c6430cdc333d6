#pragma once
// The customer's status page of one job on the shop's own computer: the shop, the job
// number, its status and device, when it was taken in and last changed.
// objectNames: tracking, tracking.shop, tracking.number, tracking.status, tracking.device,
// tracking.dates, tracking.text
#include <QWidget>
#include <memory>

#include "features/front_ends/tracking/tracking_bloc.h"

class QLabel;

namespace korvanto {

class TrackingScreen : public QWidget {
 public:
  explicit TrackingScreen(std::shared_ptr<TrackingBloc> bloc, QWidget* parent = nullptr);
  ~TrackingScreen() override;

  void render(const TrackingState& state);

 private:
  std::shared_ptr<TrackingBloc> bloc_;
  QLabel* shop_;
  QLabel* number_;
  QLabel* status_;
  QLabel* device_;
  QLabel* dates_;
  QLabel* text_;
};

}  // namespace korvanto
