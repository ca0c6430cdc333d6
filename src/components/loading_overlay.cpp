#include "components/loading_overlay.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

#include "components/theme.h"

namespace korvanto {

LoadingOverlay::LoadingOverlay(const QString& objectName, QWidget* parent)
    : QWidget(parent), delay_(new QTimer(this)), turn_(new QTimer(this)) {
  setObjectName(objectName);
  setFocusPolicy(Qt::NoFocus);
  hide();
  delay_->setSingleShot(true);
  delay_->setInterval(150);
  connect(delay_, &QTimer::timeout, this, [this] {
    setGeometry(parentWidget()->rect());
    raise();
    show();
    turn_->start();
  });
  turn_->setInterval(30);
  connect(turn_, &QTimer::timeout, this, [this] {
    angle_ = (angle_ + 12) % 360;
    update();
  });
  parent->installEventFilter(this);
}

void LoadingOverlay::setActive(bool active) {
  if (active == active_) return;
  active_ = active;
  if (active) {
    delay_->start();
  } else {
    delay_->stop();
    turn_->stop();
    hide();
  }
}

void LoadingOverlay::paintEvent(QPaintEvent*) {
  const Theme& t = currentTheme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor veil = t.surface;
  veil.setAlpha(150);
  p.fillRect(rect(), veil);
  const int d = 36;
  const QRectF ring(width() / 2.0 - d / 2.0, height() / 2.0 - d / 2.0, d, d);
  QColor track = t.accent;
  track.setAlpha(50);
  p.setPen(QPen(track, 4));
  p.drawEllipse(ring);
  p.setPen(QPen(t.accent, 4, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(ring, -angle_ * 16, 100 * 16);
}

bool LoadingOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize)
    setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

}  // namespace korvanto
