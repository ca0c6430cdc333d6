/*
 * Draws the job editor's icons as paths instead of loading image files. addJobIconPath() turns an
 * icon value into strokes, and addJobIcon() hands that path with the colour to makeLineIcon(),
 * which makes the QIcon. The paths hold no colour or pen width, so only the shapes are decided
 * here. Nothing is kept between calls.
 */
#include "features/jobs/screens/job_editor/add_job_icons.h"

#include <QPainterPath>

#include "components/icons.h"

namespace korvanto {
namespace {

// Strokes on a 24 x 24 grid, like the shared icons.
QPainterPath addJobIconPath(AddJobIcon icon) {
  QPainterPath p;
  // There is no default: a value without a case would give an empty path. A moveTo() lifts the
  // pen, so one icon can consist of several separate strokes.
  switch (icon) {
    case AddJobIcon::copyFile:
      p.addRoundedRect(QRectF(8, 7, 11, 14), 1.5, 1.5);
      p.moveTo(5, 17);
      p.lineTo(5, 4.5);
      p.quadTo(5, 3, 6.5, 3);
      p.lineTo(15, 3);
      break;
    case AddJobIcon::document:
      p.moveTo(6, 3);
      p.lineTo(14, 3);
      p.lineTo(19, 8);
      p.lineTo(19, 21);
      p.lineTo(6, 21);
      p.closeSubpath();
      p.moveTo(14, 3);
      p.lineTo(14, 8);
      p.lineTo(19, 8);
      p.moveTo(9, 12.5);
      p.lineTo(16, 12.5);
      p.moveTo(9, 16);
      p.lineTo(16, 16);
      break;
    case AddJobIcon::label:
      p.moveTo(3.5, 5.5);
      p.lineTo(12, 5.5);
      p.lineTo(20.5, 12);
      p.lineTo(12, 18.5);
      p.lineTo(3.5, 18.5);
      p.closeSubpath();
      p.addEllipse(QPointF(8, 12), 1.6, 1.6);
      break;
    case AddJobIcon::receipt:
      p.moveTo(6, 3);
      p.lineTo(18, 3);
      p.lineTo(18, 21);
      // The jagged lower edge: with every 2 units to the left, y alternates between 19.5 and 21.
      p.lineTo(16, 19.5);
      p.lineTo(14, 21);
      p.lineTo(12, 19.5);
      p.lineTo(10, 21);
      p.lineTo(8, 19.5);
      p.lineTo(6, 21);
      p.closeSubpath();
      for (int i = 0; i < 3; ++i) {
        p.moveTo(9, 7.5 + i * 3.5);
        p.lineTo(15, 7.5 + i * 3.5);
      }
      break;
    case AddJobIcon::creditCard:
      p.addRoundedRect(QRectF(3, 5.5, 18, 13), 2, 2);
      p.moveTo(3, 9.5);
      p.lineTo(21, 9.5);
      p.moveTo(6.5, 14.5);
      p.lineTo(10.5, 14.5);
      break;
    case AddJobIcon::lock:
      p.addRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
      p.moveTo(8, 10.5);
      p.lineTo(8, 7.5);
      // The arc starts at the left of its box, (8, 7.5), where the line has just ended, and the
      // negative sweep takes it clockwise over the top to (16, 7.5).
      p.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
      p.lineTo(16, 10.5);
      p.moveTo(12, 14.5);
      p.lineTo(12, 16.5);
      break;
    case AddJobIcon::eye:
    case AddJobIcon::eyeOff:
      p.moveTo(2.5, 12);
      // A quadratic curve gets only halfway to its control point: with 2 and 22 as control
      // heights, the lids peak at 7 and 17.
      p.quadTo(12, 2, 21.5, 12);
      p.quadTo(12, 22, 2.5, 12);
      p.addEllipse(QPointF(12, 12), 3, 3);
      if (icon == AddJobIcon::eyeOff) {
        p.moveTo(4, 4);
        p.lineTo(20, 20);
      }
      break;
    case AddJobIcon::plus:
      p.moveTo(12, 5);
      p.lineTo(12, 19);
      p.moveTo(5, 12);
      p.lineTo(19, 12);
      break;
    case AddJobIcon::arrowDown:
      p.moveTo(6, 9.5);
      p.lineTo(12, 15.5);
      p.lineTo(18, 9.5);
      break;
    case AddJobIcon::arrowUp:
      p.moveTo(6, 14.5);
      p.lineTo(12, 8.5);
      p.lineTo(18, 14.5);
      break;
    case AddJobIcon::person:
      p.addEllipse(QPointF(12, 8.5), 3.5, 3.5);
      p.moveTo(5, 19.5);
      p.cubicTo(5.5, 15.5, 8.5, 14, 12, 14);
      p.cubicTo(15.5, 14, 18.5, 15.5, 19, 19.5);
      break;
  }
  return p;
}

}  // namespace

QIcon addJobIcon(AddJobIcon icon, const QColor& colour) {
  return makeLineIcon(addJobIconPath(icon), colour);
}

}  // namespace korvanto
