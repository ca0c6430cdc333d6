#include "components/gradient_background.h"

#include <QPainter>
#include <QRadialGradient>

#include "components/blur.h"

namespace korvanto {

void paintOrganicGradient(QPainter& painter, const QSize& size, const QColor& first,
                          const QColor& second) {
  // The rectangle is three times the window, its corner half a window up and left.
  const QRectF area(-size.width() / 2.0, -size.height() / 2.0, size.width() * 3.0,
                    size.height() * 3.0);
  // Alignment (x, y) in -1..1 of the rectangle; radius 2 relative to its half size
  // (the larger side), as relative radial gradients measure it.
  auto fillAt = [&](double ax, double ay) {
    const QPointF centre(area.center().x() + ax * area.width() / 2.0,
                         area.center().y() + ay * area.height() / 2.0);
    const double radius = 2.0 * std::max(area.width(), area.height()) / 2.0;
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0.0, first);
    gradient.setColorAt(0.2, second);
    gradient.setColorAt(0.5, first);
    gradient.setColorAt(0.7, second);
    gradient.setColorAt(1.0, first);
    painter.fillRect(area, gradient);
  };
  fillAt(0.5, -0.6);
  fillAt(-0.5, 0.6);
}

GradientBackground::GradientBackground(const QColor& firstColor, const QColor& secondColor,
                                       QWidget* parent)
    : QWidget(parent), first_(firstColor), second_(secondColor) {
  setObjectName(QStringLiteral("gradientBackground"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

void GradientBackground::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  cache_ = QImage();
}

void GradientBackground::paintEvent(QPaintEvent*) {
  if (cache_.size() != size() && width() > 0 && height() > 0) {
    QImage canvas(size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(QColor::fromRgba(0xFFEEEEEE));
    {
      QPainter p(&canvas);
      paintOrganicGradient(p, size(), first_, second_);
    }
    cache_ = blurImage(canvas, 20);
  }
  QPainter p(this);
  p.drawImage(QPoint(0, 0), cache_);
}

}  // namespace korvanto
