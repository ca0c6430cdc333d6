#pragma once
// Items left to right in their own size, wrapping to a new line where the width ends;
// chips of a narrow field stack instead of pushing the page sideways.
#include "components/item_list_layout.h"

namespace korvanto {

class FlowLayout : public ItemListLayout {
 public:
  explicit FlowLayout(QWidget* parent = nullptr);

  void setSpacings(int across, int down);
  // Each line sits in the middle of the width instead of at its left edge.
  void setCentred(bool centred);

  QSize sizeHint() const override;
  QSize minimumSize() const override;
  int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;

 private:
  int arrange(const QRect& rect, bool apply) const;

  int across_ = 10, down_ = 10;
  bool centred_ = false;
};

}  // namespace korvanto
