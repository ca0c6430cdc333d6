/*
 * Draws an icon above a title and reports a left click, Space or Return by passing its title to
 * onTap_. Activation does not select the box: the caller answers by handing the chosen title to
 * setSelected, where each box compares it with its own. Titles therefore act as keys and need to
 * differ within a group.
 */
#include "components/payment_type_box.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "components/theme.h"

namespace korvanto {

PaymentTypeBox::PaymentTypeBox(const QString& objectName, const QString& title, Icon icon,
                               std::function<void(const QString&)> onTap, QWidget* parent)
    : QFrame(parent), title_(title), onTap_(std::move(onTap)) {
  setObjectName(objectName);
  setKind(this, "paymentType");
  setAttribute(Qt::WA_StyledBackground);
  // Four in a row still fit a dialog in a 480 px window.
  setMinimumWidth(72);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(title);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 8, 6, 8);
  column->setSpacing(5);
  auto* picture = new QLabel(this);
  picture->setPixmap(makeIcon(icon, currentTheme().onSurface).pixmap(24, 24));
  column->addWidget(picture, 0, Qt::AlignHCenter);
  auto* text = new QLabel(title, this);
  text->setContentsMargins(2, 2, 2, 2);
  column->addWidget(text, 0, Qt::AlignHCenter);
}

void PaymentTypeBox::setSelected(const QString& selected) {
  const bool chosen = selected == title_;
  // Leaving early when nothing changed spares the restyling below.
  if (chosen == chosen_) return;
  chosen_ = chosen;
  setProperty("chosen", chosen);
  // Qt does not re-evaluate property selectors in a style sheet by itself, so the style is removed
  // and applied again.
  style()->unpolish(this);
  style()->polish(this);
}

void PaymentTypeBox::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing outside the box cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
    onTap_(title_);
}

void PaymentTypeBox::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && onTap_) {
    onTap_(title_);
    return;
  }
  QFrame::keyPressEvent(event);
}

}  // namespace korvanto
