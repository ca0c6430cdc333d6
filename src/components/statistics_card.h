#pragma once
// A statistic of a list: a coloured card 300 x 100 with its title and figure in white,
// a large faint icon in the corner and an optional help mark.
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
  QSize sizeHint() const override { return {310, 100}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  StatisticsCardOptions options_;
};

}  // namespace korvanto
