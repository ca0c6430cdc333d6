#pragma once
// What a painted view really draws: every text run a delegate or widget paints, with where
// it stands and how wide it is, recorded by a paint device that draws nothing.
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <vector>

namespace korvanto::test {

struct DrawnText {
  QString text;
  QRectF box;  // the run's baseline start and width, as wide as drawn
};

class DrawnTextDevice : public QPaintDevice {
 public:
  explicit DrawnTextDevice(QSize size) : size_(size), engine_(this) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  const std::vector<DrawnText>& texts() const { return engine_.texts; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return size_.width();
      case PdmHeight: return size_.height();
      case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
      case PdmDepth: return 32;
      case PdmNumColors: return 1 << 24;
      default: return 1;
    }
  }

 private:
  class Engine : public QPaintEngine {
   public:
    explicit Engine(DrawnTextDevice*) : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override {
      if (state.state() & DirtyTransform) transform_ = state.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
      const QFontMetricsF fm(item.font());
      const QPointF at = transform_.map(p);
      texts.push_back({item.text(), QRectF(at.x(), at.y() - fm.ascent(), item.width(), fm.height())});
    }
    Type type() const override { return User; }
    std::vector<DrawnText> texts;

   private:
    QTransform transform_;
  };
  QSize size_;
  mutable Engine engine_;
};

}  // namespace korvanto::test
