#pragma once
// A statistic of a list: a coloured card 100 high (300 wide unless a layout gives it
// another width) with its title and figure in the colour that reads on it, a large
// faint icon in the corner and an optional help mark.
#include <QColor>
#include <QFrame>
#include <optional>

#include "components/icons.h"

namespace korvanto {

struct StatisticsCardOptions {
  QString title;
  std::optional<double> value;
  bool asInteger = false;
  bool euro = false;
  QColor color;
  Icon icon = Icon::image;
  QString tooltip;
};

// The figure as the card writes it: whole number, or two decimals with a comma; " €".
QString statisticsValueText(double value, bool asInteger, bool euro);

class StatisticsCard : public QFrame {
 public:
  StatisticsCard(const QString& objectName, StatisticsCardOptions options,
                 QWidget* parent = nullptr);

  QString valueText() const;
  // The room kept right of the card (10 by default, for rows that set no spacing).
  void setTrailingGap(int gap);
  QSize sizeHint() const override { return {kCardWidth + gap_, kCardHeight}; }
  QSize minimumSizeHint() const override { return {kMinimumWidth + gap_, kCardHeight}; }

  static constexpr int kCardWidth = 300, kCardHeight = 100, kMinimumWidth = 200;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // The card's own area, without the gap on its right.
  QRectF cardRect() const;

 private:
  StatisticsCardOptions options_;
  int gap_ = 10;
  QWidget* help_ = nullptr;
};

}  // namespace korvanto
