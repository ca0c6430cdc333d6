/*
 * Draws a round user picture or, failing that, initials on a filled circle, and builds those
 * initials from two names. The caller passes the initials in ready made.
 */
#include "components/avatar.h"

#include <QPainter>
#include <QPainterPath>

#include "components/theme.h"

namespace korvanto {

QPixmap avatarPixmap(const QByteArray& picture, const QString& initials, int side) {
  // Twice the side in device pixels with a ratio of 2: a side of 35 gives 70 by 70 pixels, while
  // painting below still counts in 35.
  QPixmap out(QSize(side, side) * 2);
  out.setDevicePixelRatio(2);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath circle;
  circle.addEllipse(QRectF(0, 0, side, side));
  QPixmap image;
  if (!picture.isEmpty() && image.loadFromData(picture) && !image.isNull()) {
    p.setClipPath(circle);
    p.drawPixmap(QRect(0, 0, side, side),
                 image.scaled(QSize(side, side) * 2, Qt::KeepAspectRatioByExpanding,
                              Qt::SmoothTransformation));
    return out;
  }
  p.fillPath(circle, currentTheme().primary);
  QFont f;
  f.setBold(true);
  // Integer arithmetic: a side of 35 gives letters 14 pixels high.
  f.setPixelSize(side * 2 / 5);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 0, side, side), Qt::AlignCenter, initials);
  return out;
}

QString avatarInitials(const QString& firstName, const QString& lastName) {
  return firstName.left(1) + lastName.left(1);
}

}  // namespace korvanto
