#pragma once
// A 3 x 3 pattern grid. A stroke starts when the pointer goes down (clearing the last
// one) and picks up every point the pointer passes over, also points it crosses
// between two events; on release the stroke is reported as the digits 1 to 9 in touch
// order, the points numbered row by row from the top left. The drawn pattern stays
// until the next stroke.
#include <QColor>
#include <QPointF>
#include <QString>
#include <QVector>
#include <QWidget>

namespace korvanto {

class PatternLock : public QWidget {
  Q_OBJECT
 public:
  explicit PatternLock(QWidget* parent = nullptr);

  QString digits() const;  // the points of the current (or last completed) stroke
  void clear();
  // The centre of point 1..9 in widget coordinates (tests and touch screens).
  QPointF pointCentre(int digit) const;

  QSize sizeHint() const override { return {300, 300}; }
  QSize minimumSizeHint() const override { return {150, 150}; }

 Q_SIGNALS:
  void completed(QString digits);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void begin(QPointF at);
  void moveTo(QPointF at);
  void finish(QPointF at);
  void pickUpAlong(QPointF from, QPointF to);
  int hit(QPointF at) const;  // 1..9 or 0
  QRectF gridRect() const;

  QVector<int> points_;
  bool tracking_ = false;
  QPointF pointer_;
};

}  // namespace korvanto
