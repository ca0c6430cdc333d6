/*
 * Paints small symbols in one colour, some with white details, either into a given box or as a
 * pixmap. paintNoteSymbol() is the way in: it draws a glyph as text, and for the other symbols it
 * maps a 24 x 24 grid onto the box and hands over to noteSymbolDraw(). That function changes pen
 * and brush freely, because its caller saves and restores the painter.
 */
#include "features/home/dialogs/note_symbols.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace korvanto {

namespace noteColour {
// QColor ignores the first two digits here and reads the rest as red, green and blue: 0xFF4CAF50
// is 76, 175, 80, fully opaque. The colours below work the same way.
QColor green() {
  return QColor(0xFF4CAF50);
}
QColor amber() {
  return QColor(0xFFFFC107);
}
QColor deepPurple() {
  return QColor(0xFF673AB7);
}
QColor deepOrange() {
  return QColor(0xFFFF5722);
}
QColor pink() {
  return QColor(0xFFE91E63);
}
QColor pinkAccent() {
  return QColor(0xFFFF4081);
}
QColor blue() {
  return QColor(0xFF2196F3);
}
QColor lightBlue() {
  return QColor(0xFF03A9F4);
}
QColor red() {
  return QColor(0xFFF44336);
}
QColor teal() {
  return QColor(0xFF009688);
}
QColor cyan() {
  return QColor(0xFF00BCD4);
}
}  // namespace noteColour

namespace {

// Shapes are drawn on a 24 x 24 grid scaled into the box.
void noteSymbolDraw(QPainter& p, NoteSymbol symbol, const QColor& colour) {
  QPainterPath fill;
  // Widths are in grid units and grow with the box: in a box of 48 a width of 2 is drawn 4 wide.
  QPen pen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  switch (symbol) {
    case NoteSymbol::bug: {
      fill.addEllipse(QRectF(7, 8, 10, 13));
      fill.addEllipse(QRectF(9, 3.5, 6, 5));
      p.fillPath(fill, colour);
      p.setPen(pen);
      for (double y : {10.5, 14.5, 18.5}) {
        p.drawLine(QPointF(7, y), QPointF(3, y - 1.5));
        p.drawLine(QPointF(17, y), QPointF(21, y - 1.5));
      }
      p.drawLine(QPointF(10.5, 4), QPointF(9, 1.5));
      p.drawLine(QPointF(13.5, 4), QPointF(15, 1.5));
      p.setPen(QPen(Qt::white, 1.2));
      p.drawLine(QPointF(12, 9), QPointF(12, 20.5));
      return;
    }
    case NoteSymbol::star: {
      QPolygonF star;
      // Ten corners, 36 degrees apart, alternate between the outer radius 10.5 and the inner 4.6.
      // y grows downward, so starting at -90 degrees puts corner 0 at the top, (12, 2); corner 5
      // is the inner one at (12, 17.1).
      for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? 4.6 : 10.5;
        const double a = -M_PI / 2 + i * M_PI / 5;
        star << QPointF(12 + r * std::cos(a), 12.5 + r * std::sin(a));
      }
      fill.addPolygon(star);
      fill.closeSubpath();
      p.fillPath(fill, colour);
      return;
    }
    case NoteSymbol::warning: {
      QPolygonF triangle{QPointF(12, 2.5), QPointF(22.5, 21), QPointF(1.5, 21)};
      fill.addPolygon(triangle);
      fill.closeSubpath();
      p.fillPath(fill, colour);
      p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(12, 9), QPointF(12, 14.5));
      // A point drawn with a round cap becomes a dot as wide as the pen.
      p.drawPoint(QPointF(12, 18));
      return;
    }
    case NoteSymbol::errorMark: {
      fill.addEllipse(QRectF(2, 2, 20, 20));
      p.fillPath(fill, colour);
      p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(12, 6.5), QPointF(12, 13.5));
      p.drawPoint(QPointF(12, 17.5));
      return;
    }
    case NoteSymbol::minusOne: {
      p.setPen(pen);
      p.drawEllipse(QRectF(2, 2, 20, 20));
      p.drawLine(QPointF(6.5, 12), QPointF(10.5, 12));
      p.drawLine(QPointF(13, 9), QPointF(15.5, 7));
      p.drawLine(QPointF(15.5, 7), QPointF(15.5, 17));
      return;
    }
    case NoteSymbol::send: {
      // The last three corners run in to (14, 12) and back out, which cuts the notch into the
      // tail.
      QPolygonF plane{QPointF(2, 3.5),  QPointF(22, 12), QPointF(2, 20.5),
                      QPointF(2, 13.5), QPointF(14, 12), QPointF(2, 10.5)};
      fill.addPolygon(plane);
      fill.closeSubpath();
      p.fillPath(fill, colour);
      return;
    }
    case NoteSymbol::factory: {
      // A machine arm over a base plate.
      fill.addRoundedRect(QRectF(3, 18.5, 18, 3.5), 1, 1);
      p.fillPath(fill, colour);
      p.setPen(QPen(colour, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawLine(QPointF(7, 18.5), QPointF(7, 12));
      p.drawLine(QPointF(7, 12), QPointF(15, 6));
      p.drawLine(QPointF(15, 6), QPointF(19, 10));
      p.setBrush(colour);
      p.drawEllipse(QPointF(7, 12), 1.8, 1.8);
      p.drawEllipse(QPointF(15, 6), 1.8, 1.8);
      p.drawLine(QPointF(19, 10), QPointF(17.5, 12.5));
      p.drawLine(QPointF(19, 10), QPointF(21, 12));
      return;
    }
    case NoteSymbol::city: {
      fill.addRect(QRectF(2.5, 9, 7, 13));
      fill.addRect(QRectF(9.5, 3, 7, 19));
      fill.addRect(QRectF(16.5, 12, 5, 10));
      p.fillPath(fill, colour);
      p.setPen(Qt::NoPen);
      // Partly transparent, so the windows keep a tint of the colour beneath.
      p.setBrush(QColor(255, 255, 255, 150));
      for (double y : {5.5, 9.5, 13.5, 17.5}) {
        p.drawRect(QRectF(11, y, 1.6, 2));
        p.drawRect(QRectF(13.5, y, 1.6, 2));
      }
      for (double y : {11.5, 15.5}) p.drawRect(QRectF(5, y, 2, 2));
      return;
    }
    case NoteSymbol::play: {
      QPolygonF triangle{QPointF(7, 4), QPointF(20, 12), QPointF(7, 20)};
      fill.addPolygon(triangle);
      fill.closeSubpath();
      p.fillPath(fill, colour);
      return;
    }
    case NoteSymbol::pause:
      fill.addRect(QRectF(6, 4.5, 4, 15));
      fill.addRect(QRectF(14, 4.5, 4, 15));
      p.fillPath(fill, colour);
      return;
    // paintNoteSymbol() draws glyphs itself; the case is here so that the switch names each
    // symbol.
    case NoteSymbol::glyph:
      return;
  }
}

}  // namespace

void paintNoteSymbol(QPainter& p, const QRectF& box, NoteSymbol symbol, const QColor& colour,
                     const QString& glyph) {
  // Keeps the shift, scale, pen and font from reaching what the caller paints next.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  if (symbol == NoteSymbol::glyph) {
    QFont font = QGuiApplication::font();
    font.setFamily(QStringLiteral("DejaVu Sans"));
    // The cast drops the fraction: a box 30 high gives 25.5 and thus 25 pixels.
    font.setPixelSize(static_cast<int>(box.height() * 0.85));
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, glyph);
  } else {
    // The shift comes before the scale, so the box's corner is not scaled with it. A box 30 wide
    // gives a factor of 1.25. Width and height scale apart, so a box that is not square stretches
    // the shape.
    p.translate(box.topLeft());
    p.scale(box.width() / 24.0, box.height() / 24.0);
    noteSymbolDraw(p, symbol, colour);
  }
  p.restore();
}

// Holds twice the pixels: size 24 makes 48 x 48, and with the ratio set the painter still works in
// 24 x 24 units. A new pixmap has undefined content, hence the transparent fill before painting.
QPixmap noteSymbolPixmap(const NoteIcon& icon, int size) {
  constexpr qreal kRatio = 2.0;
  QPixmap pixmap(static_cast<int>(size * kRatio), static_cast<int>(size * kRatio));
  pixmap.setDevicePixelRatio(kRatio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  paintNoteSymbol(p, QRectF(0, 0, size, size), icon.symbol, icon.colour, icon.glyph);
  return pixmap;
}

}  // namespace korvanto
