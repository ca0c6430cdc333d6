#pragma once
// A money amount in a coloured box: green (or the given colour) with white text while
// it counts (enabled and not 0), a quiet fill otherwise; an optional title above.
#include <QColor>
#include <QWidget>
#include <optional>

class QLabel;

namespace korvanto {

struct PriceBoxOptions {
  std::optional<QColor> activeColor;
  std::optional<QColor> backgroundColor;
  bool center = true;
  bool enabled = true;
  bool euro = true;
  // Every decimal the price has, at least two (a unit price that must multiply out).
  bool allDecimals = false;
  int horizontalPadding = 0;
  int minWidth = 100;
  QString title;
  int verticalPadding = 5;
};

// Two decimals with a decimal comma, " €" when euro: 1234.5 -> "1234,50 €"; with
// allDecimals every decimal the price has: 0.333 -> "0,333 €".
QString priceText(double price, bool euro = true, bool allDecimals = false);

class PriceBox : public QWidget {
 public:
  PriceBox(const QString& objectName, double price, PriceBoxOptions options = {},
           QWidget* parent = nullptr);

  void setPrice(double price);
  double price() const { return price_; }
  QString text() const;
  bool active() const;
  // The fill and text colours in use.
  QColor fill() const;
  QColor textColor() const;

 private:
  void refresh();

  PriceBoxOptions options_;
  double price_;
  QLabel* title_ = nullptr;
  QLabel* value_;
  QWidget* box_;
};

}  // namespace korvanto
