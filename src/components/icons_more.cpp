#include "components/icons_more.h"

#include <QPointF>
#include <QRectF>
#include <cmath>

namespace korvanto {
namespace {

// Paper with a torn lower edge and `lines` lines of text, from top to bottom.
void moreIconReceipt(QPainterPath& path, qreal top, qreal bottom, int lines) {
  path.moveTo(6, top);
  path.lineTo(18, top);
  path.lineTo(18, bottom);
  for (qreal x = 16; x >= 8; x -= 4) {
    path.lineTo(x, bottom - 1.5);
    path.lineTo(x - 2, bottom);
  }
  path.closeSubpath();
  for (int i = 0; i < lines; ++i) {
    path.moveTo(9, top + 4 + i * 3);
    path.lineTo(15, top + 4 + i * 3);
  }
}

void moreIconGear(QPainterPath& path) {
  path.addEllipse(QPointF(12, 12), 2.8, 2.8);
  QPainterPath teeth;
  auto at = [](double r, double degrees) {
    const double a = degrees * M_PI / 180;
    return QPointF(12 + r * std::cos(a), 12 + r * std::sin(a));
  };
  for (int i = 0; i < 8; ++i) {
    const double a = i * 45;
    if (i == 0) teeth.moveTo(at(8, a - 11));
    teeth.lineTo(at(8, a - 11));
    teeth.lineTo(at(8, a + 11));
    teeth.lineTo(at(6, a + 22.5 - 11));
    teeth.lineTo(at(6, a + 22.5 + 11));
  }
  teeth.closeSubpath();
  path.addPath(teeth);
}

}  // namespace

QPainterPath moreIconPath(Icon icon, QPainterPath* fill) {
  QPainterPath path;
  switch (icon) {
    case Icon::person:
      path.addEllipse(QPointF(12, 8.5), 3.5, 3.5);
      path.moveTo(5, 19.5);
      path.cubicTo(5.5, 15.5, 8.5, 14, 12, 14);
      path.cubicTo(15.5, 14, 18.5, 15.5, 19, 19.5);
      break;
    case Icon::dashboard:
      path.addRoundedRect(QRectF(4.5, 4.5, 6.5, 8), 1.2, 1.2);
      path.addRoundedRect(QRectF(13, 4.5, 6.5, 5), 1.2, 1.2);
      path.addRoundedRect(QRectF(4.5, 14.5, 6.5, 5), 1.2, 1.2);
      path.addRoundedRect(QRectF(13, 11.5, 6.5, 8), 1.2, 1.2);
      break;
    case Icon::sheets:
      path.addRoundedRect(QRectF(8, 4.5, 11.5, 13), 1.2, 1.2);
      path.moveTo(5, 7.5);
      path.lineTo(5, 19.5);
      path.lineTo(16, 19.5);
      break;
    case Icon::receipt:
      moreIconReceipt(path, 5, 19, 2);
      break;
    case Icon::receiptLong:
      moreIconReceipt(path, 3, 21, 4);
      break;
    case Icon::dataSet:
      path.addRoundedRect(QRectF(4.5, 4.5, 15, 15), 1.5, 1.5);
      for (qreal y : {8.5, 12.0, 15.5}) {
        path.moveTo(7.5, y);
        path.lineTo(10, y);
        path.moveTo(12, y);
        path.lineTo(16.5, y);
      }
      break;
    case Icon::repeat:
      path.moveTo(5, 11);
      path.lineTo(5, 8);
      path.lineTo(18, 8);
      path.moveTo(15, 5);
      path.lineTo(18, 8);
      path.lineTo(15, 11);
      path.moveTo(19, 13);
      path.lineTo(19, 16);
      path.lineTo(6, 16);
      path.moveTo(9, 13);
      path.lineTo(6, 16);
      path.lineTo(9, 19);
      break;
    case Icon::gear:
      moreIconGear(path);
      break;
    case Icon::bell:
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
    case Icon::qrCode:
      for (QPointF o : {QPointF(4.5, 4.5), QPointF(13.5, 4.5), QPointF(4.5, 13.5)}) {
        path.addRect(QRectF(o, QSizeF(6, 6)));
        fill->addRect(QRectF(o + QPointF(2, 2), QSizeF(2, 2)));
      }
      fill->addRect(QRectF(13.5, 13.5, 2.5, 2.5));
      fill->addRect(QRectF(17, 17, 2.5, 2.5));
      fill->addRect(QRectF(17, 13.5, 2.5, 2));
      fill->addRect(QRectF(13.5, 17.5, 2, 2));
      break;
    case Icon::archive:
      path.addRoundedRect(QRectF(4, 5, 16, 4), 1, 1);
      path.moveTo(5.5, 9);
      path.lineTo(5.5, 19);
      path.lineTo(18.5, 19);
      path.lineTo(18.5, 9);
      path.moveTo(10, 12.5);
      path.lineTo(14, 12.5);
      break;
    case Icon::pin:
      path.moveTo(12, 20.5);
      path.cubicTo(7, 15, 6, 12.5, 6, 10);
      path.arcTo(QRectF(6, 4, 12, 12), 180, -180);
      path.cubicTo(18, 12.5, 17, 15, 12, 20.5);
      path.addEllipse(QPointF(12, 10), 2.2, 2.2);
      break;
    case Icon::euro:
      path.arcMoveTo(QRectF(6.5, 5, 12, 14), 50);
      path.arcTo(QRectF(6.5, 5, 12, 14), 50, 260);
      path.moveTo(4.5, 10.5);
      path.lineTo(12.5, 10.5);
      path.moveTo(4.5, 13.5);
      path.lineTo(12.5, 13.5);
      break;
    case Icon::speed:
      path.arcMoveTo(QRectF(3.5, 5, 17, 17), 200);
      path.arcTo(QRectF(3.5, 5, 17, 17), 200, -220);
      path.moveTo(12, 13.5);
      path.lineTo(16, 9.5);
      path.addEllipse(QPointF(12, 13.5), 1.2, 1.2);
      break;
    case Icon::label:
      path.moveTo(3.5, 5.5);
      path.lineTo(12, 5.5);
      path.lineTo(20.5, 12);
      path.lineTo(12, 18.5);
      path.lineTo(3.5, 18.5);
      path.closeSubpath();
      path.addEllipse(QPointF(8, 12), 1.6, 1.6);
      break;
    case Icon::creditCard:
      path.addRoundedRect(QRectF(3, 5.5, 18, 13), 2, 2);
      path.moveTo(3, 9.5);
      path.lineTo(21, 9.5);
      path.moveTo(6.5, 14.5);
      path.lineTo(10.5, 14.5);
      break;
    case Icon::devices:
      // A screen with a phone beside it.
      path.addRoundedRect(QRectF(3, 5, 13, 10), 1, 1);
      path.moveTo(6, 19);
      path.lineTo(13, 19);
      path.moveTo(9.5, 15);
      path.lineTo(9.5, 19);
      path.addRoundedRect(QRectF(16.5, 9, 5, 11), 1, 1);
      break;
    case Icon::phone:
      path.addRoundedRect(QRectF(7, 3.5, 10, 17), 2, 2);
      path.moveTo(10.5, 17.5);
      path.lineTo(13.5, 17.5);
      break;
    case Icon::shop:
      path.moveTo(3.5, 9);
      path.lineTo(5, 4.5);
      path.lineTo(19, 4.5);
      path.lineTo(20.5, 9);
      path.closeSubpath();
      path.moveTo(5, 9);
      path.lineTo(5, 19.5);
      path.lineTo(19, 19.5);
      path.lineTo(19, 9);
      path.moveTo(10, 19.5);
      path.lineTo(10, 14);
      path.lineTo(14, 14);
      path.lineTo(14, 19.5);
      break;
    case Icon::tool:
      path.moveTo(14.5, 4.2);
      path.arcTo(QRectF(12, 4, 8, 8), 100, 250);
      path.lineTo(6.5, 19.5);
      path.arcTo(QRectF(3.5, 16.5, 3.5, 3.5), 315, -180);
      path.lineTo(12.2, 10);
      path.moveTo(14.5, 4.2);
      path.lineTo(16, 6.5);
      path.lineTo(17.5, 8);
      path.lineTo(19.8, 9.5);
      break;
    case Icon::storage:
      path.addRoundedRect(QRectF(4, 4.5, 16, 6.5), 1.5, 1.5);
      path.addRoundedRect(QRectF(4, 13, 16, 6.5), 1.5, 1.5);
      path.moveTo(10, 7.75);
      path.lineTo(14, 7.75);
      path.moveTo(10, 16.25);
      path.lineTo(14, 16.25);
      break;
    case Icon::brokenImage:
      path.moveTo(4.5, 12);
      path.lineTo(4.5, 4.5);
      path.lineTo(19.5, 4.5);
      path.lineTo(19.5, 10.5);
      path.lineTo(16, 13);
      path.lineTo(12.5, 10.5);
      path.lineTo(9, 13.5);
      path.lineTo(4.5, 12);
      path.moveTo(4.5, 15.5);
      path.lineTo(9, 17);
      path.lineTo(12.5, 14);
      path.lineTo(16, 16.5);
      path.lineTo(19.5, 14);
      path.lineTo(19.5, 19.5);
      path.lineTo(4.5, 19.5);
      path.closeSubpath();
      break;
    case Icon::inbox:
      path.addRoundedRect(QRectF(4, 4.5, 16, 15), 2, 2);
      path.moveTo(4, 13.5);
      path.lineTo(8.5, 13.5);
      path.lineTo(9.5, 16);
      path.lineTo(14.5, 16);
      path.lineTo(15.5, 13.5);
      path.lineTo(20, 13.5);
      break;
    case Icon::palette:
      // A painter's board with a thumb hole and three dabs of colour.
      path.moveTo(12, 4);
      path.cubicTo(7, 4, 4, 7.5, 4, 12);
      path.cubicTo(4, 16.5, 7.5, 20, 12, 20);
      path.cubicTo(13.5, 20, 14, 19, 13.5, 17.8);
      path.cubicTo(13, 16.5, 13.8, 15.5, 15.2, 15.5);
      path.lineTo(16.5, 15.5);
      path.cubicTo(18.5, 15.5, 20, 14, 20, 12);
      path.cubicTo(20, 7.5, 16.5, 4, 12, 4);
      path.closeSubpath();
      if (fill) {
        fill->addEllipse(QPointF(8.5, 11), 1.3, 1.3);
        fill->addEllipse(QPointF(11, 7.8), 1.3, 1.3);
        fill->addEllipse(QPointF(15, 8.5), 1.3, 1.3);
      }
      break;
    case Icon::print:
      // The paper going in at the top, the body, the printed sheet coming out below.
      path.moveTo(7.5, 9);
      path.lineTo(7.5, 4);
      path.lineTo(16.5, 4);
      path.lineTo(16.5, 9);
      path.addRoundedRect(QRectF(3.5, 9, 17, 8), 1.5, 1.5);
      path.addRect(QRectF(7.5, 14, 9, 6));
      if (fill) fill->addEllipse(QPointF(17.3, 11.6), 0.9, 0.9);
      break;
    case Icon::labels:
      // A small tag and, behind it, a slip with two lines.
      path.moveTo(3, 8);
      path.lineTo(9.5, 8);
      path.lineTo(14, 12);
      path.lineTo(9.5, 16);
      path.lineTo(3, 16);
      path.closeSubpath();
      path.addEllipse(QPointF(6.2, 12), 1.2, 1.2);
      path.moveTo(15, 4.5);
      path.lineTo(20.5, 4.5);
      path.lineTo(20.5, 19.5);
      path.lineTo(15, 19.5);
      path.moveTo(16.5, 15.5);
      path.lineTo(19, 15.5);
      path.moveTo(16.5, 8.5);
      path.lineTo(19, 8.5);
      break;
    default:
      break;  // drawn in icons.cpp
  }
  return path;
}

}  // namespace korvanto
