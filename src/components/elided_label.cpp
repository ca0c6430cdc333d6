#include "components/elided_label.h"

#include <QEvent>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "components/widget_text.h"

namespace korvanto {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent), full_(text) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  elide();
}

void ElidedLabel::setFullText(const QString& text) {
  if (text == full_) return;
  full_ = text;
  elide();
  updateGeometry();
}

QSize ElidedLabel::sizeHint() const {
  ensurePolished();  // the style sheet's font, as a layout asks before the label is shown
  if (wordWrap()) return QLabel::sizeHint();
  const QFontMetrics fm = fontMetrics();
  int width = 0;
  const QStringList lines = full_.split(QLatin1Char('\n'));
  // As wide as the eliding measures the line (fractional advances), so a line that fits
  // is never cut by rounding.
  for (const QString& line : lines)
    width = std::max(width, static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(line))) + 1);
  const QMargins m = contentsMargins();
  return {width + m.left() + m.right() + 2 * margin(),
          fm.height() * static_cast<int>(lines.size()) + m.top() + m.bottom() + 2 * margin()};
}

QSize ElidedLabel::minimumSizeHint() const {
  if (wordWrap()) return QLabel::minimumSizeHint();
  const QSize whole = sizeHint();
  const int few = fontMetrics().horizontalAdvance(QStringLiteral("Ab…")) +
                  contentsMargins().left() + contentsMargins().right() + 2 * margin();
  return {std::min(whole.width(), few), whole.height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

bool ElidedLabel::event(QEvent* event) {
  const bool done = QLabel::event(event);
  switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
      elide();
      updateGeometry();
      break;
    default:
      break;
  }
  return done;
}

void ElidedLabel::elide() {
  // Wrapped lines show the whole text; so does a label no layout has given a width yet.
  if (wordWrap() || !testAttribute(Qt::WA_Resized)) {
    if (text() != full_) setText(full_);
    setToolTip(QString());
    return;
  }
  const QFontMetrics fm = fontMetrics();
  const int room = std::max(1, contentsRect().width() - 2 * margin());
  QStringList lines = full_.split(QLatin1Char('\n'));
  for (QString& line : lines) line = fm.elidedText(line, Qt::ElideRight, room);
  const QString shown = lines.join(QLatin1Char('\n'));
  if (shown != text()) setText(shown);
  setToolTip(shown == full_ ? QString() : plainToolTip(full_));
}

}  // namespace korvanto
