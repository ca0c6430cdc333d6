#include "components/catalogue/switch_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "components/theme.h"

namespace korvanto {
namespace {

// The green of a switch that is on, as everywhere a positive state is marked.
const QColor kSwitchOn(0x2E, 0x9E, 0x4F);

}  // namespace

SwitchButton::SwitchButton(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

QSize SwitchButton::sizeHint() const {
  return {44, 24};
}

void SwitchButton::paintEvent(QPaintEvent*) {
  const Theme& theme = currentTheme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
  p.setPen(Qt::NoPen);
  p.setBrush(isChecked() ? kSwitchOn : theme.outline);
  if (!isEnabled()) p.setOpacity(0.5);
  p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  const qreal d = track.height() - 6;
  const qreal x = isChecked() ? track.right() - 3 - d : track.left() + 3;
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(x, track.top() + 3, d, d));
  if (hasFocus()) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(theme.accent, 1.5));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  }
}

SwitchRow::SwitchRow(const QString& objectName, const QString& title, const QString& text,
                     std::function<void(bool)> onToggled, QWidget* parent)
    : QWidget(parent) {
  setObjectName(objectName + QStringLiteral("Row"));
  switch_ = new SwitchButton(this);
  switch_->setObjectName(objectName);
  switch_->setAccessibleName(title);
  auto* titleLabel = new QLabel(title, this);
  setKind(titleLabel, "subheading");
  auto* textLabel = new QLabel(text, this);
  setKind(textLabel, "muted");
  textLabel->setWordWrap(true);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(titleLabel);
  if (!text.isEmpty()) texts->addWidget(textLabel);
  else textLabel->hide();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  row->addWidget(switch_, 0, Qt::AlignTop);
  row->addLayout(texts, 1);
  // The owner's state decides: a click only asks for the other value.
  connect(switch_, &QAbstractButton::clicked, this, [this, onToggled](bool checked) {
    const QSignalBlocker block(switch_);
    switch_->setChecked(!checked);
    if (onToggled) onToggled(checked);
  });
}

void SwitchRow::setOn(bool on) {
  const QSignalBlocker block(switch_);
  switch_->setChecked(on);
}

bool SwitchRow::isOn() const {
  return switch_->isChecked();
}

}  // namespace korvanto
