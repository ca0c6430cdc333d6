/*
 * One routine, arrange(), both measures and places: heightForWidth() runs it without touching the
 * items, setGeometry() runs it for real, so the reported height and the actual places follow the
 * same rule. sizeHint() takes the widest item's width and the height that goes with it. New
 * columns or spacings call invalidate() so that both are worked out again.
 */
#include "components/masonry_layout.h"

#include <QWidget>
#include <algorithm>

namespace korvanto {

MasonryLayout::MasonryLayout(QWidget* parent) : ItemListLayout(parent) {
  columns_ = [](int) { return 1; };
}

void MasonryLayout::setColumns(std::function<int(int)> columns) {
  columns_ = std::move(columns);
  invalidate();
}

void MasonryLayout::setFixedColumns(int columns) {
  setColumns([columns](int) { return columns; });
}

void MasonryLayout::setSpacings(int across, int down) {
  across_ = across;
  down_ = down;
  invalidate();
}

int MasonryLayout::columnsFor(int width) const {
  return std::max(1, columns_ ? columns_(width) : 1);
}

QSize MasonryLayout::sizeHint() const {
  int w = 0;
  for (QLayoutItem* item : items_) w = std::max(w, item->sizeHint().width());
  const auto m = contentsMargins();
  const int width = w + m.left() + m.right();
  return {width, heightForWidth(width)};
}

QSize MasonryLayout::minimumSize() const {
  int w = 0;
  for (QLayoutItem* item : items_) w = std::max(w, item->minimumSize().width());
  const auto m = contentsMargins();
  return {w + m.left() + m.right(), 0};
}

int MasonryLayout::heightForWidth(int width) const {
  return arrange(QRect(0, 0, width, 0), false);
}

void MasonryLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int MasonryLayout::arrange(const QRect& rect, bool apply) const {
  const auto m = contentsMargins();
  const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
  const int columns = columnsFor(rect.width());
  // The gaps between columns come off first: 300 pixels inside the margins with two columns and a
  // gap of 5 give (300 - 5) / 2 = 147, and the second column starts at 152.
  const int columnWidth = std::max(1, (area.width() - (columns - 1) * across_) / columns);
  std::vector<int> heights(columns, 0);
  if (apply) placement_.clear();
  for (QLayoutItem* item : items_) {
    // Skipped items get no entry in placement_, so its indexes can differ from those of items_.
    if (item->isEmpty()) continue;
    const int column =
        static_cast<int>(std::min_element(heights.begin(), heights.end()) - heights.begin());
    const int h =
        item->hasHeightForWidth() ? item->heightForWidth(columnWidth) : item->sizeHint().height();
    const int top = heights[column];
    if (apply) {
      item->setGeometry(
          QRect(area.x() + column * (columnWidth + across_), area.y() + top, columnWidth, h));
      placement_.emplace_back(column, top);
    }
    heights[column] = top + h + down_;
  }
  // Each filled column ends in a gap below its last item, which is not part of the content.
  const int tallest = *std::max_element(heights.begin(), heights.end());
  return std::max(0, tallest - (tallest > 0 ? down_ : 0)) + m.top() + m.bottom();
}

}  // namespace korvanto
