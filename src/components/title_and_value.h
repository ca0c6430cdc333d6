#pragma once
// One line of the part details: a bold title in a column 150 wide and its value at the
// right, on one line, cut with an ellipsis when too long.
#include <QWidget>

class QLabel;

namespace korvanto {

class TitleAndValue : public QWidget {
 public:
  TitleAndValue(const QString& objectName, const QString& title, const QString& value,
                const QString& tooltip = {}, QWidget* parent = nullptr);
  void setValue(const QString& value);
  QString value() const { return value_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void elide();

  QString value_;
  QLabel* valueLabel_;
};

}  // namespace korvanto
