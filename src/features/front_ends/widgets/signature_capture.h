#pragma once
// A field to sign on with mouse, finger or pen. Strokes are drawn into a cached
// picture as they arrive, so drawing keeps up with the input rate; toPng() renders
// the strokes alone (transparent background) cropped to them with a small margin.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QVector>
#include <QWidget>
#include <optional>

namespace korvanto {

class SignatureCapture : public QWidget {
  Q_OBJECT
 public:
  explicit SignatureCapture(QWidget* parent = nullptr);

  bool isEmpty() const { return strokes_.isEmpty(); }
  void clear();
  std::optional<QByteArray> toPng() const;

  void setPenColor(const QColor& color);
  void setPenWidth(qreal width);
  void setBackgroundColor(const QColor& color);  // drawn on screen only, never in the PNG
  QColor penColor() const { return penColor_; }
  qreal penWidth() const { return penWidth_; }
  int strokeCount() const { return static_cast<int>(strokes_.size()); }

  QSize sizeHint() const override { return {400, 300}; }

 Q_SIGNALS:
  void changed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void tabletEvent(QTabletEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void beginStroke(QPointF at);
  void extendStroke(QPointF at);
  void endStroke();
  void redrawCache();
  void drawSegment(QPointF from, QPointF to);

  QVector<QVector<QPointF>> strokes_;
  bool drawing_ = false;
  QImage cache_;  // the strokes at widget size
  QColor penColor_ = Qt::black;
  qreal penWidth_ = 3;
  QColor background_ = Qt::transparent;
};

}  // namespace korvanto
