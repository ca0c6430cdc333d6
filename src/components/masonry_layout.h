#pragma once
// A masonry grid: items of one width in a fixed number of columns, each placed in the
// column that is shortest so far (the leftmost of equally short ones). It takes the
// height of its content and does not scroll by itself.
#include <functional>
#include <vector>

#include "components/item_list_layout.h"

namespace korvanto {

class MasonryLayout : public ItemListLayout {
 public:
  explicit MasonryLayout(QWidget* parent = nullptr);

  // Columns for a given width; at least one is used.
  void setColumns(std::function<int(int width)> columns);
  void setFixedColumns(int columns);
  void setSpacings(int across, int down);
  int columnsFor(int width) const;

  QSize sizeHint() const override;
  QSize minimumSize() const override;
  int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;

  // Where each item went: (column, top) in the last layout pass.
  const std::vector<std::pair<int, int>>& placement() const { return placement_; }

 private:
  int arrange(const QRect& rect, bool apply) const;

  std::function<int(int)> columns_;
  int across_ = 5, down_ = 5;
  mutable std::vector<std::pair<int, int>> placement_;
};

}  // namespace korvanto
