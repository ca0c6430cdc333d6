#include "components/loading_overlay.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include "components/blur.h"
#include "components/contrast_audit.h"
#include "components/theme.h"

namespace korvanto {
namespace {

constexpr int kSpinnerSize = 36;

}  // namespace

LoadingOverlay::LoadingOverlay(const QString& objectName, QWidget* parent)
    : QWidget(parent),
      delay_(new QTimer(this)),
      turn_(new QTimer(this)),
      message_(new QLabel(this)) {
  setObjectName(objectName);
  setFocusPolicy(Qt::NoFocus);
  markContrastVeil(this, QStringLiteral("unter dem Ladeschleier"));
  hide();
  message_->setObjectName(objectName + QStringLiteral(".message"));
  setKind(message_, "overlayMessage");
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  message_->hide();
  delay_->setSingleShot(true);
  delay_->setInterval(150);
  connect(delay_, &QTimer::timeout, this, [this] {
    setGeometry(parentWidget()->rect());
    refreshBackdrop();
    raise();
    show();
    turn_->start();
  });
  turn_->setInterval(30);
  connect(turn_, &QTimer::timeout, this, [this] {
    angle_ = (angle_ + 12) % 360;
    // Only the ring is repainted; the blurred picture under it stays as it is.
    if (!indicator_) update(spinnerRect().toAlignedRect().adjusted(-4, -4, 4, 4));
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
    backdrop_ = QImage();
  }
}

void LoadingOverlay::setMessage(const QString& message) {
  message_->setText(message);
  message_->setVisible(!message.isEmpty());
  placeParts();
}

void LoadingOverlay::setIndicator(QWidget* indicator) {
  if (indicator_) indicator_->deleteLater();
  indicator_ = indicator;
  if (indicator_) {
    indicator_->setParent(this);
    indicator_->show();
  }
  placeParts();
  update();
}

void LoadingOverlay::refreshBackdrop() {
  QWidget* p = parentWidget();
  if (!p || p->width() <= 0 || p->height() <= 0) return;
  const qreal ratio = p->devicePixelRatioF();
  QImage shot(p->size() * ratio, QImage::Format_ARGB32_Premultiplied);
  shot.setDevicePixelRatio(ratio);
  shot.fill(Qt::transparent);
  {
    QPainter painter(&shot);
    // The siblings one by one, so the veil itself is not in the picture.
    for (QObject* child : p->children()) {
      auto* w = qobject_cast<QWidget*>(child);
      if (!w || w == this || !w->isVisible() || w->isWindow()) continue;
      w->render(&painter, w->pos(), QRegion(), QWidget::DrawChildren);
    }
  }
  backdrop_ = blurImage(shot, 5 * ratio);
  ++grabs_;
}

QRectF LoadingOverlay::spinnerRect() const {
  const int d = kSpinnerSize;
  return {width() / 2.0 - d / 2.0, height() / 2.0 - d / 2.0, double(d), double(d)};
}

void LoadingOverlay::placeParts() {
  const int w = width(), h = height();
  int y = h / 2 + kSpinnerSize / 2;
  if (indicator_) {
    const QSize s = indicator_->sizeHint();
    indicator_->setGeometry((w - s.width()) / 2, (h - s.height()) / 2, s.width(), s.height());
    y = indicator_->geometry().bottom();
  }
  if (!message_->isHidden()) {
    const int mw = std::max(100, static_cast<int>(w * 0.7));
    const int mh = message_->heightForWidth(mw);
    message_->setGeometry((w - mw) / 2, y + 50, mw, mh);
  }
}

void LoadingOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeParts();
}

void LoadingOverlay::paintEvent(QPaintEvent*) {
  const Theme& t = currentTheme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!backdrop_.isNull()) p.drawImage(QPoint(0, 0), backdrop_);
  QColor veil = t.surface;
  veil.setAlpha(110);
  p.fillRect(rect(), veil);
  if (indicator_) return;
  const QRectF ring = spinnerRect();
  QColor track = t.accent;
  track.setAlpha(50);
  p.setPen(QPen(track, 4));
  p.drawEllipse(ring);
  p.setPen(QPen(t.accent, 4, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(ring, -angle_ * 16, 100 * 16);
}

bool LoadingOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    if (isVisible()) refreshBackdrop();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace korvanto
