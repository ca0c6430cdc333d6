/*
 * Draws the home frame's icons as vector shapes in a colour the caller picks. One switch adds the
 * chosen icon's shapes to a path of strokes, and in the qrCode case also to a second path of solid
 * parts. Both paths then go to the shared line icon maker, which returns the QIcon. Nothing is
 * kept between calls, so a repeated request builds its paths again.
 */
#include "features/home/screens/home_icons.h"

#include <QPainterPath>
#include <cmath>

#include "components/icons.h"

namespace korvanto {
namespace {

// Strokes on a 24 x 24 grid; `fill` collects the parts drawn solid.
QIcon drawHomeIcon(HomeIcon icon, const QColor& colour) {
  QPainterPath path;
  QPainterPath fill;
  // There is no default: a value without a case leaves both paths empty and still reaches
  // makeLineIcon.
  switch (icon) {
    case HomeIcon::dashboard:
      // The tiles keep a gap of 2 both ways: the left column ends its first tile at 4.5 + 8 = 12.5
      // and starts the next at 14.5, the right one goes from 9.5 to 11.5.
      path.addRoundedRect(QRectF(4.5, 4.5, 6.5, 8), 1.2, 1.2);
      path.addRoundedRect(QRectF(13, 4.5, 6.5, 5), 1.2, 1.2);
      path.addRoundedRect(QRectF(4.5, 14.5, 6.5, 5), 1.2, 1.2);
      path.addRoundedRect(QRectF(13, 11.5, 6.5, 8), 1.2, 1.2);
      break;
    case HomeIcon::person:
      path.addEllipse(QPointF(12, 8.5), 3.5, 3.5);
      path.moveTo(5.5, 19.5);
      // The shoulders stay below their control points: the curve peaks at y = 19.5 / 4 + 14 * 3 /
      // 4 = 15.375, clear of the head, which ends at 12.
      path.cubicTo(5.5, 14, 18.5, 14, 18.5, 19.5);
      path.closeSubpath();
      break;
    case HomeIcon::sheets:
      path.addRoundedRect(QRectF(8, 4.5, 11.5, 13), 1.2, 1.2);
      path.moveTo(5, 7.5);
      path.lineTo(5, 19.5);
      path.lineTo(16, 19.5);
      break;
    case HomeIcon::receipt:
      path.moveTo(6, 4);
      path.lineTo(6, 20);
      // Zigzag of the lower edge, left to right: i = 0 ends at (9, 20) and i = 3 at (18, 20),
      // where the right side starts.
      for (int i = 0; i < 4; ++i) {
        path.lineTo(7.5 + i * 3, 18.5);
        path.lineTo(9 + i * 3, 20);
      }
      path.lineTo(18, 4);
      // The upper edge runs back right to left; its last point, 15 - 9 = 6 at y = 4, is the
      // starting point, so the outline closes without closeSubpath.
      for (int i = 0; i < 4; ++i) {
        path.lineTo(16.5 - i * 3, 5.5);
        path.lineTo(15 - i * 3, 4);
      }
      path.moveTo(9, 9.5);
      path.lineTo(15, 9.5);
      path.moveTo(9, 13);
      path.lineTo(15, 13);
      break;
    case HomeIcon::dataSet:
      path.addRoundedRect(QRectF(4.5, 4.5, 15, 15), 1.5, 1.5);
      for (qreal y : {8.5, 12.0, 15.5}) {
        path.moveTo(7.5, y);
        path.lineTo(10, y);
        path.moveTo(12, y);
        path.lineTo(16.5, y);
      }
      break;
    case HomeIcon::repeat:
      path.moveTo(5, 11);
      path.lineTo(5, 8.5);
      path.lineTo(17.5, 8.5);
      path.moveTo(15, 6);
      path.lineTo(17.5, 8.5);
      path.lineTo(15, 11);
      // The second arrow is the first turned by half around (12, 12): each point (x, y) becomes
      // (24 - x, 24 - y), as (5, 11) becomes (19, 13). Change both together.
      path.moveTo(19, 13);
      path.lineTo(19, 15.5);
      path.lineTo(6.5, 15.5);
      path.moveTo(9, 13);
      path.lineTo(6.5, 15.5);
      path.lineTo(9, 18);
      break;
    case HomeIcon::gear: {
      path.addEllipse(QPointF(12, 12), 2.8, 2.8);
      QPainterPath teeth;
      // Each 45 degree step draws a tooth at radius 8 and a gap at radius 6, both 22 degrees wide.
      // For i = 0 the tooth spans -11 to 11 and the gap 11.5 to 33.5; the next tooth starts at 34,
      // so the flanks are almost radial.
      for (int i = 0; i < 8; ++i) {
        const double a0 = (i * 45 - 11) * M_PI / 180, a1 = (i * 45 + 11) * M_PI / 180;
        const double b0 = (i * 45 + 22.5 - 11) * M_PI / 180, b1 = (i * 45 + 22.5 + 11) * M_PI / 180;
        auto at = [](double r, double a) {
          return QPointF(12 + r * std::cos(a), 12 + r * std::sin(a));
        };
        // Without this move the outline would begin with a line from the path's default start at
        // (0, 0).
        if (i == 0) teeth.moveTo(at(8, a0));
        teeth.lineTo(at(8, a0));
        teeth.lineTo(at(8, a1));
        teeth.lineTo(at(6, b0));
        teeth.lineTo(at(6, b1));
      }
      teeth.closeSubpath();
      path.addPath(teeth);
      break;
    }
    case HomeIcon::bell:
      path.moveTo(6, 16.5);
      path.lineTo(6, 11);
      path.cubicTo(6, 4, 18, 4, 18, 11);
      path.lineTo(18, 16.5);
      path.lineTo(19.5, 17.5);
      path.lineTo(4.5, 17.5);
      path.lineTo(6, 16.5);
      path.moveTo(10, 19.5);
      path.cubicTo(10.5, 21, 13.5, 21, 14, 19.5);
      break;
    case HomeIcon::qrCode:
      // Three outlined squares of 6, each with a solid core of 2 set in by 2, which centres it;
      // the free fourth corner gets solid blocks only.
      for (QPointF o : {QPointF(4.5, 4.5), QPointF(13.5, 4.5), QPointF(4.5, 13.5)}) {
        path.addRect(QRectF(o, QSizeF(6, 6)));
        fill.addRect(QRectF(o + QPointF(2, 2), QSizeF(2, 2)));
      }
      fill.addRect(QRectF(13.5, 13.5, 2.5, 2.5));
      fill.addRect(QRectF(17, 17, 2.5, 2.5));
      fill.addRect(QRectF(17, 13.5, 2.5, 2));
      fill.addRect(QRectF(13.5, 17.5, 2, 2));
      break;
    case HomeIcon::code:
      path.moveTo(9, 7);
      path.lineTo(4, 12);
      path.lineTo(9, 17);
      path.moveTo(15, 7);
      path.lineTo(20, 12);
      path.lineTo(15, 17);
      break;
    case HomeIcon::logout:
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
    case HomeIcon::expand:
      path.moveTo(7, 10);
      path.lineTo(12, 15);
      path.lineTo(17, 10);
      break;
    case HomeIcon::support:
      path.addEllipse(QPointF(12, 12), 7.5, 7.5);
      path.addEllipse(QPointF(12, 12), 3.2, 3.2);
      break;
    case HomeIcon::storage:
      // The boxes share the edge at y = 4.5 + 7 = 11.5, so a new height for the upper one moves
      // the top of the lower.
      path.addRect(QRectF(4.5, 4.5, 15, 7));
      path.addRect(QRectF(4.5, 11.5, 15, 8));
      path.moveTo(10, 8);
      path.lineTo(14, 8);
      path.moveTo(10, 15.5);
      path.lineTo(14, 15.5);
      break;
    case HomeIcon::branch:
      path.moveTo(4.5, 19.5);
      path.lineTo(19.5, 19.5);
      path.moveTo(5.5, 19.5);
      path.lineTo(5.5, 9.5);
      path.lineTo(12, 5);
      path.lineTo(18.5, 9.5);
      path.lineTo(18.5, 19.5);
      path.addRect(QRectF(10, 13, 4, 6.5));
      break;
    case HomeIcon::tag:
      path.moveTo(4.5, 4.5);
      path.lineTo(12, 4.5);
      path.lineTo(19.5, 12);
      path.lineTo(12, 19.5);
      path.lineTo(4.5, 12);
      path.closeSubpath();
      path.addEllipse(QPointF(8.5, 8.5), 1.3, 1.3);
      break;
  }
  return makeLineIcon(path, colour, fill);
}

}  // namespace

QIcon makeHomeIcon(HomeIcon icon, const QColor& colour) {
  return drawHomeIcon(icon, colour);
}

}  // namespace korvanto
