#include "components/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <map>
#include <mutex>
#include <utility>

#include "components/icons_more.h"

namespace korvanto {
namespace {

constexpr int kSize = 24;
constexpr qreal kRatio = 2.0;

// Strokes are drawn on a 24 x 24 grid; parts drawn solid go to fill.
QPainterPath iconPath(Icon icon, QPainterPath* fill) {
  QPainterPath path;
  switch (icon) {
    case Icon::add:
      path.moveTo(12, 5);
      path.lineTo(12, 19);
      path.moveTo(5, 12);
      path.lineTo(19, 12);
      break;
    case Icon::addMany:
      path.addRoundedRect(QRectF(7.5, 3.5, 13, 13), 2.5, 2.5);
      path.moveTo(14, 6.5);
      path.lineTo(14, 13.5);
      path.moveTo(10.5, 10);
      path.lineTo(17.5, 10);
      path.moveTo(3.5, 7.5);
      path.lineTo(3.5, 18);
      path.quadTo(3.5, 20.5, 6, 20.5);
      path.lineTo(16.5, 20.5);
      break;
    case Icon::back:
      path.moveTo(19, 12);
      path.lineTo(5, 12);
      path.moveTo(11, 6);
      path.lineTo(5, 12);
      path.lineTo(11, 18);
      break;
    case Icon::close:
      path.moveTo(6, 6);
      path.lineTo(18, 18);
      path.moveTo(18, 6);
      path.lineTo(6, 18);
      break;
    case Icon::remove:
      path.moveTo(4.5, 7);
      path.lineTo(19.5, 7);
      path.moveTo(9.5, 7);
      path.lineTo(9.5, 4.5);
      path.lineTo(14.5, 4.5);
      path.lineTo(14.5, 7);
      path.moveTo(6.5, 7);
      path.lineTo(7.5, 19.5);
      path.lineTo(16.5, 19.5);
      path.lineTo(17.5, 7);
      path.moveTo(10.5, 10.5);
      path.lineTo(10.5, 16);
      path.moveTo(13.5, 10.5);
      path.lineTo(13.5, 16);
      break;
    case Icon::edit:
      path.moveTo(4.5, 19.5);
      path.lineTo(5.5, 15.5);
      path.lineTo(15.5, 5.5);
      path.lineTo(18.5, 8.5);
      path.lineTo(8.5, 18.5);
      path.closeSubpath();
      path.moveTo(13.5, 7.5);
      path.lineTo(16.5, 10.5);
      break;
    case Icon::exportFile:
    case Icon::importFile:
      path.moveTo(4.5, 15);
      path.lineTo(4.5, 19.5);
      path.lineTo(19.5, 19.5);
      path.lineTo(19.5, 15);
      path.moveTo(12, 4.5);
      path.lineTo(12, 15);
      if (icon == Icon::exportFile) {
        path.moveTo(7.5, 9);
        path.lineTo(12, 4.5);
        path.lineTo(16.5, 9);
      } else {
        path.moveTo(7.5, 10.5);
        path.lineTo(12, 15);
        path.lineTo(16.5, 10.5);
      }
      break;
    case Icon::next:
      path.moveTo(9.5, 6);
      path.lineTo(15.5, 12);
      path.lineTo(9.5, 18);
      break;
    case Icon::previous:
      path.moveTo(14.5, 6);
      path.lineTo(8.5, 12);
      path.lineTo(14.5, 18);
      break;
    case Icon::reload: {
      path.arcMoveTo(5, 5, 14, 14, 60);
      path.arcTo(5, 5, 14, 14, 60, 300);
      path.moveTo(15.5, 4.5);
      path.lineTo(15.6, 7.2);
      path.lineTo(12.8, 7.9);
      break;
    }
    case Icon::save:
      path.moveTo(5, 4.5);
      path.lineTo(16, 4.5);
      path.lineTo(19.5, 8);
      path.lineTo(19.5, 19.5);
      path.lineTo(4.5, 19.5);
      path.lineTo(4.5, 5);
      path.closeSubpath();
      path.moveTo(8, 4.5);
      path.lineTo(8, 9);
      path.lineTo(15, 9);
      path.lineTo(15, 4.5);
      path.addEllipse(QPointF(12, 14.5), 2.2, 2.2);
      break;
    case Icon::search:
      path.addEllipse(QPointF(10.5, 10.5), 5.5, 5.5);
      path.moveTo(14.5, 14.5);
      path.lineTo(19.5, 19.5);
      break;
    case Icon::menu:
      for (qreal y : {7.0, 12.0, 17.0}) {
        path.moveTo(5, y);
        path.lineTo(19, y);
      }
      break;
    case Icon::camera:
      path.moveTo(4.5, 8.5);
      path.lineTo(8, 8.5);
      path.lineTo(9.5, 6);
      path.lineTo(14.5, 6);
      path.lineTo(16, 8.5);
      path.lineTo(19.5, 8.5);
      path.lineTo(19.5, 18.5);
      path.lineTo(4.5, 18.5);
      path.closeSubpath();
      path.addEllipse(QPointF(12, 13.2), 3.2, 3.2);
      break;
    case Icon::folder:
      path.moveTo(4.5, 6.5);
      path.lineTo(9.5, 6.5);
      path.lineTo(11, 8.5);
      path.lineTo(19.5, 8.5);
      path.lineTo(19.5, 18.5);
      path.lineTo(4.5, 18.5);
      path.closeSubpath();
      break;
    case Icon::image:
      path.addRoundedRect(QRectF(4.5, 5.5, 15, 13), 1.5, 1.5);
      path.moveTo(6.5, 16.5);
      path.lineTo(10.5, 11.5);
      path.lineTo(13.5, 14.5);
      path.lineTo(15.5, 12.5);
      path.lineTo(18, 16);
      path.addEllipse(QPointF(15, 9), 1.2, 1.2);
      break;
    case Icon::check:
      path.moveTo(5.5, 12.5);
      path.lineTo(10, 17);
      path.lineTo(18.5, 7.5);
      break;
    case Icon::checkBox:
    case Icon::checkBoxEmpty:
      path.addRoundedRect(QRectF(5, 5, 14, 14), 2, 2);
      if (icon == Icon::checkBox) {
        path.moveTo(8.5, 12);
        path.lineTo(11, 14.5);
        path.lineTo(15.5, 9.5);
      }
      break;
    case Icon::help:
      path.addEllipse(QPointF(12, 12), 8, 8);
      path.moveTo(9.8, 10);
      path.cubicTo(9.8, 7.2, 14.2, 7.2, 14.2, 10);
      path.cubicTo(14.2, 11.8, 12, 11.8, 12, 13.8);
      path.moveTo(12, 16.4);
      path.lineTo(12, 16.6);
      break;
    case Icon::warning:
      path.moveTo(12, 4.5);
      path.lineTo(20, 18.5);
      path.lineTo(4, 18.5);
      path.closeSubpath();
      path.moveTo(12, 10);
      path.lineTo(12, 13.5);
      path.moveTo(12, 16);
      path.lineTo(12, 16.2);
      break;
    case Icon::minus:
      path.moveTo(6, 12);
      path.lineTo(18, 12);
      break;
    case Icon::chevronDown:
      path.moveTo(6, 9.5);
      path.lineTo(12, 15.5);
      path.lineTo(18, 9.5);
      break;
    case Icon::chevronUp:
      path.moveTo(6, 14.5);
      path.lineTo(12, 8.5);
      path.lineTo(18, 14.5);
      break;
    case Icon::checkCircle:
    case Icon::cancel:
    case Icon::clock:
      path.addEllipse(QPointF(12, 12), 8.5, 8.5);
      if (icon == Icon::checkCircle) {
        path.moveTo(8, 12.5);
        path.lineTo(11, 15.5);
        path.lineTo(16.5, 9);
      } else if (icon == Icon::cancel) {
        path.moveTo(9, 9);
        path.lineTo(15, 15);
        path.moveTo(15, 9);
        path.lineTo(9, 15);
      } else {
        path.moveTo(12, 7);
        path.lineTo(12, 12);
        path.lineTo(15.5, 14);
      }
      break;
    case Icon::copy:
      path.addRoundedRect(QRectF(8.5, 8.5, 11, 12), 1.5, 1.5);
      path.moveTo(15.5, 8.5);
      path.lineTo(15.5, 5);
      path.quadTo(15.5, 3.5, 14, 3.5);
      path.lineTo(6, 3.5);
      path.quadTo(4.5, 3.5, 4.5, 5);
      path.lineTo(4.5, 15);
      path.quadTo(4.5, 16.5, 6, 16.5);
      path.lineTo(8.5, 16.5);
      break;
    case Icon::document:
      path.moveTo(14, 3.5);
      path.lineTo(6.5, 3.5);
      path.lineTo(6.5, 20.5);
      path.lineTo(17.5, 20.5);
      path.lineTo(17.5, 7);
      path.closeSubpath();
      path.moveTo(14, 3.5);
      path.lineTo(14, 7);
      path.lineTo(17.5, 7);
      for (qreal y : {11.0, 14.0, 17.0}) {
        path.moveTo(9.5, y);
        path.lineTo(14.5, y);
      }
      break;
    case Icon::link:
      path.addRoundedRect(2.5, 8.5, 10, 7, 3.5, 3.5);
      path.addRoundedRect(11.5, 8.5, 10, 7, 3.5, 3.5);
      break;
    case Icon::eye:
    case Icon::eyeOff:
      path.moveTo(2.5, 12);
      path.quadTo(12, 2, 21.5, 12);
      path.quadTo(12, 22, 2.5, 12);
      path.addEllipse(QPointF(12, 12), 3, 3);
      if (icon == Icon::eyeOff) {
        path.moveTo(4, 4);
        path.lineTo(20, 20);
      }
      break;
    case Icon::lock:
      path.addRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
      path.moveTo(8, 10.5);
      path.lineTo(8, 7.5);
      path.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
      path.lineTo(16, 10.5);
      path.moveTo(12, 14.5);
      path.lineTo(12, 16.5);
      break;
    case Icon::logout:
      path.moveTo(13, 4.5);
      path.lineTo(5, 4.5);
      path.lineTo(5, 19.5);
      path.lineTo(13, 19.5);
      path.moveTo(10, 12);
      path.lineTo(20, 12);
      path.moveTo(16.5, 8.5);
      path.lineTo(20, 12);
      path.lineTo(16.5, 15.5);
      break;
    case Icon::code:
      path.moveTo(9, 7);
      path.lineTo(4, 12);
      path.lineTo(9, 17);
      path.moveTo(15, 7);
      path.lineTo(20, 12);
      path.lineTo(15, 17);
      break;
    case Icon::listCheck:
    case Icon::checklist: {
      // Ticked rows: two for a status, three for the inspection list.
      const bool two = icon == Icon::listCheck;
      for (int i = 0; i < (two ? 2 : 3); ++i) {
        const qreal y = two ? 7 + i * 8 : 6.5 + i * 5.5;
        path.moveTo(4, y);
        path.lineTo(5.5, y + 1.5);
        path.lineTo(8, y - 1.5);
        path.moveTo(11, y);
        path.lineTo(20, y);
      }
      break;
    }
    case Icon::send:
      path.moveTo(4, 5);
      path.lineTo(20.5, 12);
      path.lineTo(4, 19);
      path.lineTo(6.5, 12);
      path.closeSubpath();
      path.moveTo(6.5, 12);
      path.lineTo(12, 12);
      break;
    case Icon::plane:
      path.moveTo(3.5, 11);
      path.lineTo(20.5, 4);
      path.lineTo(15, 20);
      path.lineTo(11, 13);
      path.closeSubpath();
      path.moveTo(11, 13);
      path.lineTo(20.5, 4);
      break;
    case Icon::palette:
    case Icon::person:
    case Icon::dashboard:
    case Icon::sheets:
    case Icon::receipt:
    case Icon::receiptLong:
    case Icon::dataSet:
    case Icon::repeat:
    case Icon::gear:
    case Icon::bell:
    case Icon::qrCode:
    case Icon::archive:
    case Icon::pin:
    case Icon::euro:
    case Icon::speed:
    case Icon::label:
    case Icon::creditCard:
    case Icon::devices:
    case Icon::phone:
    case Icon::shop:
    case Icon::tool:
    case Icon::storage:
    case Icon::brokenImage:
    case Icon::inbox:
    case Icon::print:
    case Icon::labels:
      return moreIconPath(icon, fill);
  }
  return path;
}

QPixmap renderLineIcon(const QPainterPath& stroke, const QPainterPath& fill, const QColor& colour) {
  QPixmap pixmap(QSize(kSize, kSize) * kRatio);
  pixmap.setDevicePixelRatio(kRatio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(stroke);
  if (!fill.isEmpty()) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(fill);
  }
  return pixmap;
}

// `stroke` in the colour, `fill` painted solid in it.
QIcon makeLineIcon(const QPainterPath& stroke, const QColor& colour, const QPainterPath& fill) {
  QIcon out;
  const QPixmap normal = renderLineIcon(stroke, fill, colour);
  out.addPixmap(normal, QIcon::Normal);
  out.addPixmap(normal, QIcon::Active);
  out.addPixmap(normal, QIcon::Selected);
  QColor faded = colour;
  faded.setAlphaF(0.4f);
  out.addPixmap(renderLineIcon(stroke, fill, faded), QIcon::Disabled);
  return out;
}

}  // namespace

// Each icon is drawn once per colour: lists ask for the same few icons on every row and
// every opening, and drawing them was most of a list's opening time.
QIcon makeIcon(Icon icon, const QColor& colour) {
  static std::mutex drawnMutex;
  static std::map<std::pair<int, QRgb>, QIcon> drawn;
  const std::pair<int, QRgb> key{static_cast<int>(icon), colour.rgba()};
  std::lock_guard lock(drawnMutex);
  if (auto it = drawn.find(key); it != drawn.end()) return it->second;
  QPainterPath fill;
  const QPainterPath stroke = iconPath(icon, &fill);
  if (drawn.size() >= 1024) drawn.clear();  // colours picked freely must not pile up
  return drawn[key] = makeLineIcon(stroke, colour, fill);
}

}  // namespace korvanto
