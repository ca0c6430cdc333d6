#pragma once
// A veil over a widget while its state is loading: what lies under it is blurred, a
// spinner turns in the middle (or the given indicator stands there) with an optional
// message under it. It appears only after a short delay, so quick loads do not
// flicker; it catches clicks but leaves the keyboard focus where it is. What lies under
// it is pictured and blurred once per showing, and again only when the parent changes
// size: the work it waits for needs the machine more than a fresher blur does.
#include <QImage>
#include <QWidget>

class QLabel;
class QTimer;

namespace korvanto {

class LoadingOverlay : public QWidget {
 public:
  // Covers parent and follows its size; objectName is e.g. "conditions.loading".
  LoadingOverlay(const QString& objectName, QWidget* parent);

  void setActive(bool active);
  bool active() const { return active_; }
  // Under the spinner, at most 70 % of the width wide; "" for none.
  void setMessage(const QString& message);
  // Stands in for the spinner; takes it. nullptr: the spinner again.
  void setIndicator(QWidget* indicator);
  // How often what lies under it was pictured and blurred so far (tests).
  int backdropGrabs() const { return grabs_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refreshBackdrop();
  void placeParts();
  QRectF spinnerRect() const;

  QTimer* delay_;
  QTimer* turn_;
  QLabel* message_;
  QWidget* indicator_ = nullptr;
  QImage backdrop_;
  int angle_ = 0;
  int grabs_ = 0;
  bool active_ = false;
};

}  // namespace korvanto
