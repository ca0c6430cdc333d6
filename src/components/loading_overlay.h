#pragma once
// A veil with a turning spinner over a widget while its state is loading. It appears
// only after a short delay, so quick loads do not flicker; it catches clicks but
// leaves the keyboard focus where it is.
#include <QWidget>

class QTimer;

namespace korvanto {

class LoadingOverlay : public QWidget {
 public:
  // Covers parent and follows its size; objectName is e.g. "conditions.loading".
  LoadingOverlay(const QString& objectName, QWidget* parent);

  void setActive(bool active);
  bool active() const { return active_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTimer* delay_;
  QTimer* turn_;
  int angle_ = 0;
  bool active_ = false;
};

}  // namespace korvanto
