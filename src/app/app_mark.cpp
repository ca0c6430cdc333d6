/*
 * Paints the mark into transparent pixmaps, as the icon alone or with the name below it. Both
 * public functions prepare a pixmap and painter, then share one routine for the icon.
 */
#include "app/app_mark.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace korvanto {
namespace {

void drawAppIcon(QPainter& p, const QRectF& r, const QColor& colour) {
  QPainterPath square;
  square.addRoundedRect(r, r.width() * 0.22, r.height() * 0.22);
  p.fillPath(square, colour);
  QFont f;
  f.setBold(true);
  // Qt takes only pixel sizes above zero, hence the minimum of 1.
  f.setPixelSize(std::max(1, static_cast<int>(r.height() * 0.62)));
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(r, Qt::AlignCenter, QStringLiteral("K"));
}

}  // namespace

QPixmap appIconPixmap(int size, const QColor& colour, qreal devicePixelRatio) {
  // The bitmap counts physical pixels, the painter logical ones: size 48 at ratio 2 gives 96 x 96
  // pixels, painted on as 48 x 48.
  QPixmap pm(QSize(size, size) * devicePixelRatio);
  pm.setDevicePixelRatio(devicePixelRatio);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  drawAppIcon(p, QRectF(0, 0, size, size), colour);
  return pm;
}

QPixmap appLogoPixmap(const QSize& box, const QColor& colour, const QColor& text,
                      qreal devicePixelRatio) {
  // An empty box would give a null pixmap, which cannot be painted on.
  const QSize safe = box.expandedTo(QSize(1, 1));
  QPixmap pm(safe * devicePixelRatio);
  pm.setDevicePixelRatio(devicePixelRatio);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // The icon takes 60 % of the height, the name the rest; both fit the width.
  const qreal unit = std::min<qreal>(safe.height(), safe.width() / 2.2);
  const qreal icon = unit * 0.6;
  // A box of 220 x 200 has a unit of 100: the icon is 60 wide at (80, 50), and the name runs from
  // y = 114 to 150, the end of the centred block.
  const QRectF iconRect((safe.width() - icon) / 2, (safe.height() - unit) / 2, icon, icon);
  drawAppIcon(p, iconRect, colour);
  QFont f;
  f.setBold(true);
  f.setPixelSize(std::max(1, static_cast<int>(unit * 0.26)));
  p.setFont(f);
  p.setPen(text);
  p.drawText(QRectF(0, iconRect.bottom() + unit * 0.04, safe.width(), unit * 0.36),
             Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Korvanto"));
  return pm;
}

}  // namespace korvanto
