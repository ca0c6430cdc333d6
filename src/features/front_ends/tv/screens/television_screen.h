#pragma once
// The television display: the active offers full screen in a carousel, the job count
// at the bottom, and confetti over everything for 6 s whenever a new job comes in.
// Made to run for days: its widgets are made once per offer load, and nothing
// animates while it is hidden.
#include <QWidget>
#include <functional>
#include <memory>

#include "features/front_ends/tv/blocs/television_bloc.h"

class QLabel;

namespace korvanto {

class Carousel;
class LoadingOverlay;
class RollingCounter;

struct TelevisionScreenOptions {
  std::function<void()> onClose;  // the back arrow
};

class TelevisionScreen : public QWidget {
 public:
  TelevisionScreen(std::shared_ptr<TelevisionBloc> bloc, TelevisionScreenOptions options,
                   QWidget* parent = nullptr);
  RollingCounter* counter() const { return counter_; }
  Carousel* carousel() const { return carousel_; }
  bool celebrating() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void render(const TelevisionState& state);
  void place();
  void setCounterColor(const QColor& color);

  std::shared_ptr<TelevisionBloc> bloc_;
  TelevisionScreenOptions options_;
  Carousel* carousel_;
  LoadingOverlay* overlay_;
  QWidget* celebration_;
  QWidget* counterBox_;
  QLabel* caption_;
  RollingCounter* counter_;
  QWidget* back_;
  std::optional<TelevisionState> shown_;
};

}  // namespace korvanto
