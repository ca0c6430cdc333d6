#include "components/flow_layout.h"

#include <QWidget>
#include <algorithm>
#include <utility>
#include <vector>

namespace korvanto {

FlowLayout::FlowLayout(QWidget* parent) : ItemListLayout(parent) {}

void FlowLayout::setCentred(bool centred) {
  centred_ = centred;
  invalidate();
}

void FlowLayout::setSpacings(int across, int down) {
  across_ = across;
  down_ = down;
  invalidate();
}

QSize FlowLayout::sizeHint() const {
  // One line of everything: the width it would like, never less than it needs.
  int width = 0, height = 0;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    width += (width > 0 ? across_ : 0) + hint.width();
    height = std::max(height, hint.height());
  }
  const auto m = contentsMargins();
  return QSize(width + m.left() + m.right(), height + m.top() + m.bottom())
      .expandedTo(minimumSize());
}

QSize FlowLayout::minimumSize() const {
  QSize size;
  for (QLayoutItem* item : items_)
    if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
  const auto m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int FlowLayout::heightForWidth(int width) const {
  return arrange(QRect(0, 0, width, 0), false);
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
  const auto m = contentsMargins();
  const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
  int x = area.x(), y = area.y(), lineHeight = 0;
  std::vector<std::pair<QLayoutItem*, QRect>> line;
  auto place = [&] {
    // A centred flow shifts each finished line by half of what it leaves free.
    const int shift = centred_ && !line.empty()
                          ? std::max(0, area.right() + 1 - line.back().second.right() - 1) / 2
                          : 0;
    if (apply)
      for (auto& [item, geometry] : line) item->setGeometry(geometry.translated(shift, 0));
    line.clear();
  };
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    QSize size = item->sizeHint().boundedTo(item->maximumSize()).expandedTo(item->minimumSize());
    size.setWidth(std::min(size.width(), area.width()));  // a chip wider than the line shrinks
    if (x > area.x() && x + size.width() > area.x() + area.width()) {
      place();
      x = area.x();
      y += lineHeight + down_;
      lineHeight = 0;
    }
    line.emplace_back(item, QRect(QPoint(x, y), size));
    x += size.width() + across_;
    lineHeight = std::max(lineHeight, size.height());
  }
  place();
  return y + lineHeight - rect.y() + m.bottom();
}

}  // namespace korvanto
