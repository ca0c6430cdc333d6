#include "features/front_ends/tv/screens/television_celebration.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QVariantAnimation>
#include <QWidget>
#include <cmath>

namespace korvanto {
namespace {

// Falling confetti and a document, drawn from the animation's progress.
class TelevisionConfetti : public QWidget {
 public:
  explicit TelevisionConfetti(QWidget* parent) : QWidget(parent), run_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("tv.confetti"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    run_->setStartValue(0.0);
    run_->setEndValue(1.0);
    run_->setDuration(6000);
    connect(run_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      progress_ = v.toDouble();
      update();
    });
  }
  void restart() {
    run_->stop();
    progress_ = 0;
    if (isVisible()) run_->start();
  }
  void stop() { run_->stop(); }

 protected:
  void hideEvent(QHideEvent*) override { run_->stop(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    static const QColor colours[] = {QColor(0xEF, 0x44, 0x44), QColor(0xF5, 0x9E, 0x0B),
                                     QColor(0x10, 0xB9, 0x81), QColor(0x3B, 0x82, 0xF6),
                                     QColor(0x8B, 0x5C, 0xF6)};
    QRandomGenerator random(6);  // the same pieces every frame
    for (int i = 0; i < 120; ++i) {
      const double x = random.bounded(1.0) * width();
      const double speed = 0.6 + random.bounded(0.8);
      const double start = -random.bounded(1.0) * height() * 0.6;
      const double y = start + progress_ * speed * height() * 1.4;
      const double turn = progress_ * 720 * speed + i * 17;
      p.save();
      p.translate(x + std::sin(progress_ * 12 + i) * 20, y);
      p.rotate(turn);
      p.fillRect(QRectF(-6, -3, 12, 6), colours[i % 5]);
      p.restore();
    }
    // The document in the middle, half the screen's size at most.
    const double pulse = 1.0 + 0.05 * std::sin(progress_ * 6.28 * 3);
    const double h = height() * 0.5 * 0.8 * pulse;
    const double w = h * 0.75;
    const QRectF page(width() / 2.0 - w / 2, height() / 2.0 - h / 2, w, h);
    p.setPen(QPen(QColor(0, 0, 0, 40), 2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(page, 12, 12);
    p.setPen(QPen(QColor(0x3B, 0x82, 0xF6), std::max(4.0, h / 40)));
    const int lines = 6;
    for (int i = 0; i < lines; ++i) {
      const double shown = std::clamp(progress_ * 2 * lines - i, 0.0, 1.0);
      const double ly = page.top() + h * 0.2 + i * h * 0.1;
      p.drawLine(QPointF(page.left() + w * 0.15, ly),
                 QPointF(page.left() + w * 0.15 + w * 0.7 * shown, ly));
    }
  }

 private:
  QVariantAnimation* run_;
  double progress_ = 0;
};

}  // namespace

QWidget* makeTelevisionCelebration(QWidget* parent) { return new TelevisionConfetti(parent); }

void restartTelevisionCelebration(QWidget* celebration) {
  if (auto* c = dynamic_cast<TelevisionConfetti*>(celebration)) c->restart();
}

void stopTelevisionCelebration(QWidget* celebration) {
  if (auto* c = dynamic_cast<TelevisionConfetti*>(celebration)) c->stop();
}

}  // namespace korvanto
