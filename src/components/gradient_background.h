#pragma once
// The kiosk's background: grey 200, over it two radial gradients of the shop's two
// colours on a rectangle three times the window's size, all blurred (sigma 20). It
// depends only on the colours and the size and takes no input.
#include <QColor>
#include <QImage>
#include <QWidget>

namespace korvanto {

// Paints the gradients onto a canvas of the given size.
void paintOrganicGradient(QPainter& painter, const QSize& size, const QColor& first,
                          const QColor& second);

class GradientBackground : public QWidget {
 public:
  GradientBackground(const QColor& firstColor, const QColor& secondColor,
                     QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QColor first_, second_;
  QImage cache_;
};

}  // namespace korvanto
