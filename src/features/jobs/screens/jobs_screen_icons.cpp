#include "features/jobs/screens/jobs_screen_icons.h"

#include <QPainterPath>

#include "components/icons.h"

namespace korvanto {
namespace {

// Strokes on a 24 x 24 grid, like the shared icons.
QPainterPath jobsIconPath(JobsIcon icon) {
  QPainterPath path;
  switch (icon) {
    case JobsIcon::archive:
      path.addRoundedRect(QRectF(4, 5, 16, 4), 1, 1);
      path.moveTo(5.5, 9);
      path.lineTo(5.5, 19);
      path.lineTo(18.5, 19);
      path.lineTo(18.5, 9);
      path.moveTo(10, 12.5);
      path.lineTo(14, 12.5);
      break;
    case JobsIcon::pin:
      path.moveTo(12, 20.5);
      path.cubicTo(7, 15, 6, 12.5, 6, 10);
      path.arcTo(QRectF(6, 4, 12, 12), 180, -180);
      path.cubicTo(18, 12.5, 17, 15, 12, 20.5);
      path.addEllipse(QPointF(12, 10), 2.2, 2.2);
      break;
    case JobsIcon::person:
      path.addEllipse(QPointF(12, 8.5), 3.5, 3.5);
      path.moveTo(5, 19.5);
      path.cubicTo(5.5, 15.5, 8.5, 14, 12, 14);
      path.cubicTo(15.5, 14, 18.5, 15.5, 19, 19.5);
      break;
    case JobsIcon::receipt:
    case JobsIcon::longReceipt: {
      const qreal top = icon == JobsIcon::receipt ? 5 : 3;
      const qreal bottom = icon == JobsIcon::receipt ? 19 : 21;
      path.moveTo(6, top);
      path.lineTo(18, top);
      path.lineTo(18, bottom);
      path.lineTo(16, bottom - 1.5);
      path.lineTo(14, bottom);
      path.lineTo(12, bottom - 1.5);
      path.lineTo(10, bottom);
      path.lineTo(8, bottom - 1.5);
      path.lineTo(6, bottom);
      path.closeSubpath();
      const int lines = icon == JobsIcon::receipt ? 2 : 4;
      for (int i = 0; i < lines; ++i) {
        path.moveTo(9, top + 4 + i * 3);
        path.lineTo(15, top + 4 + i * 3);
      }
      break;
    }
    case JobsIcon::euro:
      path.arcMoveTo(QRectF(6.5, 5, 12, 14), 50);
      path.arcTo(QRectF(6.5, 5, 12, 14), 50, 260);
      path.moveTo(4.5, 10.5);
      path.lineTo(12.5, 10.5);
      path.moveTo(4.5, 13.5);
      path.lineTo(12.5, 13.5);
      break;
    case JobsIcon::speed:
      path.arcMoveTo(QRectF(3.5, 5, 17, 17), 200);
      path.arcTo(QRectF(3.5, 5, 17, 17), 200, -220);
      path.moveTo(12, 13.5);
      path.lineTo(16, 9.5);
      path.addEllipse(QPointF(12, 13.5), 1.2, 1.2);
      break;
  }
  return path;
}

}  // namespace

QIcon jobsIcon(JobsIcon icon, const QColor& colour) {
  return makeLineIcon(jobsIconPath(icon), colour);
}

}  // namespace korvanto
