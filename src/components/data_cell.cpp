/*
 * Paints a rounded box around one child and turns a left click on it into a callback. Mouse events
 * only set the pressed and hovered flags and ask for a repaint; painting derives the fill from
 * them, the options and the theme. A cell without onTap keeps a plain fill and passes clicks on to
 * the base class.
 */
#include "components/data_cell.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "components/theme.h"

namespace korvanto {

CustomDataCell::CustomDataCell(QWidget* child, DataCellOptions options, QWidget* parent)
    : QFrame(parent), options_(std::move(options)) {
  setMinimumHeight(50);
  // A locked field in a cell reads as the cell's text: the cell is its frame.
  setProperty("cell", true);
  const int border = options_.borderColor ? 3 : 0;
  auto* column = new QVBoxLayout(this);
  // The margin adds the border's 3 to the inset: an inset of 8 gives 11 with a border and 8
  // without.
  const int m = options_.inset + border;
  column->setContentsMargins(m, m, m, m);
  column->addStretch(1);
  // The child takes the width; the stretches centre it vertically.
  if (child) column->addWidget(child);
  column->addStretch(1);
  if (options_.onTap) setCursor(Qt::PointingHandCursor);
  setSizePolicy(options_.flex >= 1 ? QSizePolicy::Expanding : QSizePolicy::Maximum,
                QSizePolicy::Preferred);
}

void CustomDataCell::addTo(QBoxLayout* row) {
  // A negative flex becomes stretch 0.
  row->addWidget(this, std::max(0, options_.flex));
}

void CustomDataCell::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && options_.onTap) {
    pressed_ = true;
    update();
    return;
  }
  QFrame::mousePressEvent(event);
}

void CustomDataCell::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_) {
    QFrame::mouseReleaseEvent(event);
    return;
  }
  pressed_ = false;
  update();
  // A release outside the cell cancels the click. The callback comes last, so no member is touched
  // after it.
  if (rect().contains(event->position().toPoint()) && options_.onTap) options_.onTap();
}

void CustomDataCell::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  if (options_.onTap) update();
  QFrame::enterEvent(event);
}

void CustomDataCell::leaveEvent(QEvent* event) {
  hovered_ = false;
  pressed_ = false;
  if (options_.onTap) update();
  QFrame::leaveEvent(event);
}

void CustomDataCell::paintEvent(QPaintEvent*) {
  const Theme& t = currentTheme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = options_.color.value_or(t.container);
  // Click feedback: a shade darker while hovered and pressed.
  if (options_.onTap && pressed_)
    fill = t.dark() ? fill.lighter(125) : fill.darker(108);
  else if (options_.onTap && hovered_)
    fill = t.dark() ? fill.lighter(112) : fill.darker(103);
  // The pen of 3 is centred on the path; moving it in by half keeps the whole stroke inside the
  // widget.
  const qreal inset = options_.borderColor ? 1.5 : 0;
  const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  QPainterPath path;
  path.addRoundedRect(box, 10, 10);
  p.fillPath(path, fill);
  if (options_.borderColor) {
    p.setPen(QPen(*options_.borderColor, 3));
    p.drawPath(path);
  }
}

}  // namespace korvanto
