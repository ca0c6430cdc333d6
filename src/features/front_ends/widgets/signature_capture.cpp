/*
 * Records mouse, pen and finger strokes as points in widget coordinates and keeps them drawn in
 * cache_. strokes_ is the source from which the cache is rebuilt and the PNG made; while drawing,
 * only the newest segment is added to the cache, so the cost does not grow with the signature. All
 * three inputs go through beginStroke, extendStroke and endStroke. A stroke is created with its
 * first point, so none in strokes_ is empty.
 */
#include "features/front_ends/widgets/signature_capture.h"

#include <QBuffer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTabletEvent>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>

namespace korvanto {

namespace {

void paintSignatureStrokes(QPainter& p, const QVector<QVector<QPointF>>& strokes, const QPen& pen) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(pen);
  for (const auto& stroke : strokes) {
    // A tap leaves one point, and a path without a line would draw nothing; the round cap makes
    // this a dot.
    if (stroke.size() == 1) {
      p.drawPoint(stroke.front());
      continue;
    }
    QPainterPath path(stroke.front());
    for (int i = 1; i < stroke.size(); ++i) path.lineTo(stroke[i]);
    p.drawPath(path);
  }
}

QPen signaturePen(const QColor& color, qreal width) {
  return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

}  // namespace

SignatureCapture::SignatureCapture(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_AcceptTouchEvents);
  // Strokes stay fixed to the top left and are not scaled with the widget, so growing it needs a
  // repaint of the new area only.
  setAttribute(Qt::WA_StaticContents);
  setCursor(Qt::CrossCursor);
  setMinimumSize(120, 80);
}

void SignatureCapture::clear() {
  // Reset even when there is nothing to remove, so the moves left over from a stroke under way are
  // ignored. changed is sent only if strokes were removed.
  drawing_ = false;
  if (strokes_.isEmpty()) return;
  strokes_.clear();
  redrawCache();
  update();
  Q_EMIT changed();
}

// Recolours the strokes already drawn as well: points carry no pen of their own, and the whole
// cache is redrawn. The width works the same way.
void SignatureCapture::setPenColor(const QColor& color) {
  penColor_ = color;
  redrawCache();
  update();
}

void SignatureCapture::setPenWidth(qreal width) {
  penWidth_ = width;
  redrawCache();
  update();
}

// Only the widget shows this colour; the cache and the PNG stay transparent, so no redraw of the
// cache is needed.
void SignatureCapture::setBackgroundColor(const QColor& color) {
  background_ = color;
  update();
}

// Crops to the ink, at one image pixel per widget unit whatever the screen's pixel ratio. Returns
// nullopt without strokes or when encoding fails.
std::optional<QByteArray> SignatureCapture::toPng() const {
  if (strokes_.isEmpty()) return std::nullopt;
  const QPointF first = strokes_.front().front();
  qreal left = first.x(), right = first.x(), top = first.y(), bottom = first.y();
  for (const auto& stroke : strokes_)
    for (const auto& point : stroke) {
      left = std::min(left, point.x());
      right = std::max(right, point.x());
      top = std::min(top, point.y());
      bottom = std::max(bottom, point.y());
    }
  // Leaves room for the pen's width around the outermost points. With a pen 3 wide the margin is
  // 7, so a single dot gives a 14 x 14 image.
  const qreal margin = penWidth_ + 4;
  const QRectF bounds(QPointF(left - margin, top - margin), QPointF(right + margin, bottom + margin));
  QImage image(QSize(static_cast<int>(std::ceil(bounds.width())),
                     static_cast<int>(std::ceil(bounds.height()))),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The block ends the painter before the image is saved.
    QPainter p(&image);
    p.translate(-bounds.topLeft());
    paintSignatureStrokes(p, strokes_, signaturePen(penColor_, penWidth_));
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return std::nullopt;
  return bytes;
}

void SignatureCapture::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  if (background_.alpha() > 0) p.fillRect(event->rect(), background_);
  p.drawImage(event->rect(), cache_, event->rect());
}

void SignatureCapture::resizeEvent(QResizeEvent*) { redrawCache(); }

// Draws every stroke anew, which is needed when the size or pen changes or strokes go, since ink
// in the cache cannot be altered singly.
void SignatureCapture::redrawCache() {
  const qreal dpr = devicePixelRatioF();
  cache_ = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
  cache_.setDevicePixelRatio(dpr);
  cache_.fill(Qt::transparent);
  QPainter p(&cache_);
  paintSignatureStrokes(p, strokes_, signaturePen(penColor_, penWidth_));
}

void SignatureCapture::drawSegment(QPointF from, QPointF to) {
  {
    QPainter p(&cache_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(signaturePen(penColor_, penWidth_));
    if (from == to)
      p.drawPoint(to);
    else
      p.drawLine(from, to);
  }
  // The ink reaches half a pen width beyond the line, and a dot's rect has no size of its own;
  // without the padding parts would not be repainted.
  const int pad = static_cast<int>(std::ceil(penWidth_)) + 2;
  update(QRectF(from, to).normalized().toAlignedRect().adjusted(-pad, -pad, pad, pad));
}

void SignatureCapture::beginStroke(QPointF at) {
  drawing_ = true;
  strokes_.push_back({at});
  drawSegment(at, at);
  // Listeners hear of the start and the end of a stroke, not of the points between.
  Q_EMIT changed();
}

void SignatureCapture::extendStroke(QPointF at) {
  if (!drawing_ || strokes_.isEmpty()) return;
  auto& stroke = strokes_.back();
  // A release usually repeats the last position; skipping it keeps a tap at one point, which is
  // drawn as a dot.
  if (stroke.back() == at) return;
  const QPointF from = stroke.back();
  stroke.push_back(at);
  drawSegment(from, at);
}

void SignatureCapture::endStroke() {
  if (!drawing_) return;
  drawing_ = false;
  Q_EMIT changed();
}

void SignatureCapture::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  beginStroke(event->position());
}

// The stroke follows the press, not the button state of each move: synthetic input
// (and some touch drivers) send moves without it.
void SignatureCapture::mouseMoveEvent(QMouseEvent* event) { extendStroke(event->position()); }

void SignatureCapture::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Takes in the way from the last move to the release.
  extendStroke(event->position());
  endStroke();
}

void SignatureCapture::tabletEvent(QTabletEvent* event) {
  switch (event->type()) {
    case QEvent::TabletPress: beginStroke(event->position()); break;
    case QEvent::TabletMove: extendStroke(event->position()); break;
    case QEvent::TabletRelease:
      extendStroke(event->position());
      endStroke();
      break;
    default: break;
  }
  event->accept();  // no synthesised mouse events on top
}

bool SignatureCapture::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
      auto* touch = static_cast<QTouchEvent*>(event);
      if (touch->points().isEmpty()) return true;
      // Follows the first touch point listed; further fingers add nothing.
      const auto& point = touch->points().front();
      if (event->type() == QEvent::TouchBegin)
        beginStroke(point.position());
      else
        extendStroke(point.position());
      if (event->type() == QEvent::TouchEnd) endStroke();
      // Without this Qt could stop the updates for the touch or repeat it as mouse events, drawing
      // the stroke twice.
      event->accept();
      return true;
    }
    // Mouse, tablet, paint and resize events reach their handlers through this call.
    default: return QWidget::event(event);
  }
}

}  // namespace korvanto
