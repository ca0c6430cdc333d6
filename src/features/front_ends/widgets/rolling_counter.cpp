/*
 * Rolls between two texts, not two numbers: from_ is the text being left, to_ the formatted
 * target, and progress_ runs from 0 to 1 over two seconds. setValue moves to_ into from_ and
 * starts the animation, which updates progress_ and asks for a repaint. paintEvent then treats
 * each column on its own. When the widget is hidden the texts are made equal and progress_ is 1,
 * so it comes back standing still.
 */
#include "features/front_ends/widgets/rolling_counter.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace korvanto {

QString formatCount(long long value) {
  const bool negative = value < 0;
  QString digits = QString::number(negative ? -value : value);
  // Working from the right keeps the remaining positions valid: 1234567 gets a dot at 4, then at
  // 1, giving 1.234.567. The sign is added afterwards so it does not count as a digit.
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, QChar('.'));
  return negative ? QStringLiteral("-") + digits : digits;
}

RollingCounter::RollingCounter(QWidget* parent)
    : QWidget(parent), from_(QStringLiteral("0")), to_(QStringLiteral("0")),
      roll_(new QVariantAnimation(this)) {
  roll_->setStartValue(0.0);
  roll_->setEndValue(1.0);
  roll_->setDuration(2000);
  roll_->setEasingCurve(QEasingCurve::Linear);
  connect(roll_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    progress_ = v.toDouble();
    update();
  });
  font_ = font();
}

void RollingCounter::setValue(long long value) {
  // The current value set again during a roll goes on: both texts become equal and the target
  // shows at once.
  if (value == value_ && !rolling()) return;
  value_ = value;
  from_ = to_;  // a roll under way ends where it was going
  to_ = formatCount(value);
  // start() does nothing on a running animation, so the old roll has to be stopped first.
  roll_->stop();
  if (!isVisible()) {
    from_ = to_;
    progress_ = 1.0;
    update();
    return;
  }
  progress_ = 0.0;
  roll_->start();
}

bool RollingCounter::rolling() const { return roll_->state() == QAbstractAnimation::Running; }

void RollingCounter::setColor(const QColor& color) {
  color_ = color;
  update();
}

void RollingCounter::setCounterFont(const QFont& font) {
  font_ = font;
  updateGeometry();
  update();
}

QSize RollingCounter::sizeHint() const {
  const QFontMetrics m(font_);
  return QSize(m.horizontalAdvance(to_) + 8, m.height());
}

void RollingCounter::hideEvent(QHideEvent* event) {
  // A display that is not seen does not animate.
  roll_->stop();
  from_ = to_;
  progress_ = 1.0;
  QWidget::hideEvent(event);
}

void RollingCounter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(font_);
  p.setPen(color_);
  const QFontMetricsF m(font_);
  // From 999 to 1.000 the columns are "  999" and "1.000": the first two show the new character at
  // once, the last three roll from 9 to 0.
  const int columns = static_cast<int>(std::max(from_.size(), to_.size()));
  // Both texts right-aligned in the same columns.
  const QString from = from_.rightJustified(columns, QChar(' '));
  const QString to = to_.rightJustified(columns, QChar(' '));
  double total = 0;
  // A blank column is as wide as a 0.
  for (QChar c : to) total += m.horizontalAdvance(c == ' ' ? QChar('0') : c);
  double x = (width() - total) / 2;
  const double h = m.height();
  const double top = (height() - h) / 2;
  for (int i = 0; i < columns; ++i) {
    const QChar a = from[i];
    const QChar b = to[i];
    const double w = m.horizontalAdvance(b == ' ' ? QChar('0') : b);
    const QRectF cell(x, top, w, h);
    if (progress_ >= 1.0 || a == b || !a.isDigit() || !b.isDigit()) {
      if (b != ' ') p.drawText(cell, Qt::AlignCenter, QString(b));
    } else {
      // The strip 0..9 moves from the old digit to the new one.
      const double position = a.digitValue() + (b.digitValue() - a.digitValue()) * progress_;
      p.save();
      p.setClipRect(cell);
      // From 3 to 7 at progress 0.3 the position is 4.2: the 4 stands 0.2 of a height above the
      // cell and the 5 0.8 below, cut to the cell. From 9 to 0 the strip runs back through all the
      // digits.
      const int first = static_cast<int>(std::floor(position));
      for (int d = first; d <= first + 1 && d <= 9; ++d) {
        const QRectF digit = cell.translated(0, (d - position) * h);
        p.drawText(digit, Qt::AlignCenter, QString::number(d));
      }
      p.restore();
    }
    x += w;
  }
}

}  // namespace korvanto
