#include "components/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace korvanto {
namespace {

constexpr int kSize = 24;
constexpr qreal kRatio = 2.0;

// Strokes are drawn on a 24 x 24 grid.
QPainterPath iconPath(Icon icon) {
  QPainterPath path;
  switch (icon) {
    case Icon::add:
      path.moveTo(12, 5);
      path.lineTo(12, 19);
      path.moveTo(5, 12);
      path.lineTo(19, 12);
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

}  // namespace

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

QIcon makeIcon(Icon icon, const QColor& colour) {
  return makeLineIcon(iconPath(icon), colour);
}

}  // namespace korvanto
