#pragma once
// A framed, clickable cell: the card of a record in the mobile lists, and a generic
// box elsewhere (history rows, forms). Corners of radius 10, at least 50 high, the
// child in a column centred vertically and aligned left.
#include <QColor>
#include <QFrame>
#include <functional>
#include <optional>

class QBoxLayout;

namespace korvanto {

struct DataCellOptions {
  int flex = 1;                       // share of its row's width; below 1: natural width
  std::optional<QColor> color;        // fill; default the theme's container colour
  std::optional<QColor> borderColor;  // a border of width 3 when given
  int inset = 0;                      // inner space on all sides
  std::function<void()> onTap;
};

class CustomDataCell : public QFrame {
 public:
  CustomDataCell(QWidget* child, DataCellOptions options, QWidget* parent = nullptr);

  int flex() const { return options_.flex; }
  // Adds the cell to a row with its flex as stretch.
  void addTo(QBoxLayout* row);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  DataCellOptions options_;
  bool pressed_ = false;
  bool hovered_ = false;
};

}  // namespace korvanto
