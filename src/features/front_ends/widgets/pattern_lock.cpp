/*
 * Collects a stroke over nine points from mouse or touch and reports it as digits. Both inputs
 * drive the same three steps: begin empties points_ and starts tracking, moveTo picks up the
 * points between pointer_ and the new position, and finish makes a last move before it emits
 * completed. While tracking_ is off, moves and releases are ignored. A point is taken once per
 * stroke, so there are at most nine digits.
 */
#include "features/front_ends/widgets/pattern_lock.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>

#include "components/theme.h"

namespace korvanto {

PatternLock::PatternLock(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_AcceptTouchEvents);
  setMouseTracking(false);
  setMinimumSize(150, 150);
}

QString PatternLock::digits() const {
  QString text;
  for (int p : points_) text += QChar('0' + p);
  return text;
}

// Also drops a stroke under way: its later moves and release are ignored and completed is not
// sent.
void PatternLock::clear() {
  points_.clear();
  tracking_ = false;
  update();
}

// The largest centred square: a 400 x 300 widget gives a side of 300 starting at x = 50. Hit
// areas, sampling and drawing scale with it.
QRectF PatternLock::gridRect() const {
  const qreal side = std::min(width(), height());
  return QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side);
}

QPointF PatternLock::pointCentre(int digit) const {
  const QRectF grid = gridRect();
  const qreal cell = grid.width() / 3.0;
  // Digit 6 is row 1, column 2; in a grid of 300 its centre lies at (250, 150) from the grid's
  // corner.
  const int row = (digit - 1) / 3, column = (digit - 1) % 3;
  return grid.topLeft() + QPointF((column + 0.5) * cell, (row + 0.5) * cell);
}

int PatternLock::hit(QPointF at) const {
  // At 0.32 of a cell the hit circles do not overlap, so a position matches one point at most.
  const qreal radius = gridRect().width() / 3.0 * 0.32;
  for (int d = 1; d <= 9; ++d) {
    const QPointF delta = at - pointCentre(d);
    if (std::hypot(delta.x(), delta.y()) <= radius) return d;
  }
  return 0;
}

// Events may come far apart: everything on the way between them counts as touched.
void PatternLock::pickUpAlong(QPointF from, QPointF to) {
  const QPointF delta = to - from;
  const qreal length = std::hypot(delta.x(), delta.y());
  // A grid of 300 is sampled at most 5 px apart against a hit radius of 32, so a fast move cannot
  // jump a point it crosses near the centre.
  const qreal step = std::max<qreal>(1.0, gridRect().width() / 60.0);
  const int steps = std::max(1, static_cast<int>(std::ceil(length / step)));
  for (int i = 0; i <= steps; ++i) {
    const int d = hit(from + delta * (static_cast<qreal>(i) / steps));
    if (d != 0 && !points_.contains(d)) points_.push_back(d);
  }
}

void PatternLock::begin(QPointF at) {
  points_.clear();
  tracking_ = true;
  pointer_ = at;
  pickUpAlong(at, at);
  update();
}

void PatternLock::moveTo(QPointF at) {
  if (!tracking_) return;
  pickUpAlong(pointer_, at);
  pointer_ = at;
  update();
}

void PatternLock::finish(QPointF at) {
  if (!tracking_) return;
  moveTo(at);
  // Tracking ends before the signal, so a slot may call clear() or read digits() on a finished
  // stroke.
  tracking_ = false;
  update();
  Q_EMIT completed(digits());
}

void PatternLock::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) begin(event->position());
}

// Follows the press, whatever button state a move reports (synthetic input has none).
void PatternLock::mouseMoveEvent(QMouseEvent* event) { moveTo(event->position()); }

void PatternLock::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) finish(event->position());
}

bool PatternLock::event(QEvent* event) {
  if (event->type() == QEvent::TouchBegin || event->type() == QEvent::TouchUpdate ||
      event->type() == QEvent::TouchEnd) {
    auto* touch = static_cast<QTouchEvent*>(event);
    if (!touch->points().isEmpty()) {
      // Follows the first touch point listed; further fingers are ignored.
      const QPointF at = touch->points().front().position();
      if (event->type() == QEvent::TouchBegin)
        begin(at);
      else if (event->type() == QEvent::TouchUpdate)
        moveTo(at);
      else
        finish(at);
    }
    // An unaccepted TouchBegin would end the updates for this touch, and Qt could send it again as
    // mouse events.
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

void PatternLock::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Theme& theme = currentTheme();
  const qreal cell = gridRect().width() / 3.0;
  if (!points_.isEmpty()) {
    p.setPen(QPen(theme.primary, std::max<qreal>(3.0, cell / 16.0), Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    QPolygonF line;
    for (int d : points_) line << pointCentre(d);
    // The line follows the pointer during the stroke and ends at the last point after release.
    if (tracking_) line << pointer_;
    p.drawPolyline(line);
  }
  p.setPen(Qt::NoPen);
  for (int d = 1; d <= 9; ++d) {
    const bool touched = points_.contains(d);
    p.setBrush(touched ? theme.primary : theme.muted);
    const qreal r = touched ? cell * 0.14 : cell * 0.10;
    p.drawEllipse(pointCentre(d), r, r);
  }
}

}  // namespace korvanto
