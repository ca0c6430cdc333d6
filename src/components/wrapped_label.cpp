#include "components/wrapped_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace korvanto {

QStringList wrappedLines(const QFont& font, const QString& text, int width) {
  const QFontMetrics fm(font);
  QStringList out;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    if (width <= 0 || fm.horizontalAdvance(paragraph) <= width) {
      out << paragraph;
      continue;
    }
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      out << paragraph.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
  }
  return out;
}

WrappedLabel::WrappedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

QStringList WrappedLabel::shownLines() const {
  return wrappedLines(font(), text(), contentsRect().width());
}

int WrappedLabel::heightForWidth(int width) const {
  const QMargins m = contentsMargins();
  const int lines =
      static_cast<int>(wrappedLines(font(), text(), width - m.left() - m.right()).size());
  return lines * fontMetrics().lineSpacing() + m.top() + m.bottom();
}

QSize WrappedLabel::sizeHint() const {
  // As wide as its longest line unwrapped.
  int width = 0;
  for (const QString& paragraph : text().split(QLatin1Char('\n')))
    width = std::max(width, fontMetrics().horizontalAdvance(paragraph));
  const QMargins m = contentsMargins();
  width += m.left() + m.right();
  return {width, heightForWidth(width)};
}

QSize WrappedLabel::minimumSizeHint() const {
  const QMargins m = contentsMargins();
  return {fontMetrics().averageCharWidth() * 4 + m.left() + m.right(),
          fontMetrics().lineSpacing() + m.top() + m.bottom()};
}

void WrappedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  p.setPen(palette().color(foregroundRole()));
  const QRect r = contentsRect();
  const int step = fontMetrics().lineSpacing();
  QRect line(r.left(), r.top(), r.width(), fontMetrics().height());
  const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
  for (const QString& text : shownLines()) {
    p.drawText(line, horizontal | Qt::AlignVCenter, text);
    line.translate(0, step);
  }
}

}  // namespace korvanto
