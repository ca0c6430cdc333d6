#pragma once
// A whole number with "." between thousands whose digits roll to a new value. The
// roll runs only while the counter is shown; hidden, it stands at its value.
#include <QFont>
#include <QString>
#include <QWidget>

class QVariantAnimation;

namespace korvanto {

// 1234 -> "1.234"; negative numbers keep their sign.
QString formatCount(long long value);

class RollingCounter : public QWidget {
 public:
  explicit RollingCounter(QWidget* parent = nullptr);
  // Rolls from the value shown to this one over the roll time.
  void setValue(long long value);
  long long value() const { return value_; }
  // The value's text ("1.234"), as it stands once the roll is done.
  QString text() const { return formatCount(value_); }
  bool rolling() const;
  void setColor(const QColor& color);
  void setCounterFont(const QFont& font);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  long long value_ = 0;
  QString from_;
  QString to_;
  double progress_ = 1.0;
  QColor color_ = Qt::white;
  QFont font_;
  QVariantAnimation* roll_;
};

}  // namespace korvanto
