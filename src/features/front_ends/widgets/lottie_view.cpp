/*
 * Turns elapsed time into a frame number and draws that frame into the one image paintEvent
 * copies. A successful load has to come before play, which otherwise does nothing. On each timer
 * tick the clock decides the frame, so late ticks skip frames instead of stretching the run.
 * Hiding banks the time played so far and showing restarts the clock, so the two add up to the
 * position in the run.
 */
#include "features/front_ends/widgets/lottie_view.h"

#include <QFile>
#include <QPainter>
#include <rlottie.h>

#include <algorithm>
#include <cmath>

namespace korvanto {

LottieView::LottieView(QWidget* parent) : QWidget(parent) {
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &LottieView::tick);
  setAttribute(Qt::WA_TranslucentBackground);
}

LottieView::~LottieView() = default;

bool LottieView::load(const QString& path) {
  stop();
  animation_.reset();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray data = file.readAll();
  // The key names the animation in rlottie's cache; the path is unique enough.
  animation_ = rlottie::Animation::loadFromData(data.toStdString(), path.toStdString(), "", false);
  if (animation_) renderFrame(0);
  return animation_ != nullptr;
}

int LottieView::totalFrames() const {
  return animation_ ? static_cast<int>(animation_->totalFrame()) : 0;
}

int LottieView::duration() const {
  if (durationMs_ > 0) return durationMs_;
  return animation_ ? static_cast<int>(std::lround(animation_->duration() * 1000)) : 0;
}

void LottieView::play() {
  if (!animation_) return;
  playing_ = true;
  elapsedBeforePause_ = 0;
  clock_.start();
  renderFrame(0);
  const double rate = animation_->frameRate() > 0 ? animation_->frameRate() : 30;
  // At 60 frames a second this ticks every 16 ms; 200 would give 5 and is held at 10.
  timer_.setInterval(std::max(10, static_cast<int>(1000 / rate)));
  // Started while hidden, the run is only marked as playing; showEvent then starts the timer.
  if (isVisible()) timer_.start();
}

void LottieView::stop() {
  playing_ = false;
  timer_.stop();
  elapsedBeforePause_ = 0;
  if (animation_) renderFrame(0);
}

void LottieView::showFrame(int frame) {
  if (!animation_) return;
  renderFrame(std::clamp(frame, 0, std::max(0, totalFrames() - 1)));
}

void LottieView::tick() {
  if (!animation_ || !playing_) return;
  const int total = duration();
  const qint64 elapsed = elapsedBeforePause_ + clock_.elapsed();
  const int last = std::max(0, totalFrames() - 1);
  // A total of zero ends the run here even when looping, which keeps the modulo below from
  // dividing by zero.
  if (total <= 0 || (!loop_ && elapsed >= total)) {
    renderFrame(last);
    playing_ = false;
    timer_.stop();
    // Sent once the state is settled, so a connected slot can call play() again at once.
    Q_EMIT finished();
    return;
  }
  // With 60 frames over 2000 ms, 500 ms gives progress 0.25 and frame 15.
  const double progress = static_cast<double>(elapsed % total) / total;
  renderFrame(std::min(last, static_cast<int>(progress * (last + 1))));
}

void LottieView::renderFrame(int frame) {
  // Remembered even when there is no area to draw on yet, so resizeEvent can render the right
  // frame later.
  frame_ = frame;
  const qreal dpr = devicePixelRatioF();
  const QSize pixels = size() * dpr;
  if (!animation_ || pixels.isEmpty()) return;
  if (image_.size() != pixels)
    image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  image_.fill(Qt::transparent);
  rlottie::Surface surface(reinterpret_cast<uint32_t*>(image_.bits()),
                           static_cast<size_t>(image_.width()),
                           static_cast<size_t>(image_.height()),
                           static_cast<size_t>(image_.bytesPerLine()));
  animation_->renderSync(static_cast<size_t>(frame), surface);
  image_.setDevicePixelRatio(dpr);
  update();
}

void LottieView::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter p(this);
  p.drawImage(QPoint(0, 0), image_);
}

void LottieView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (playing_ && !timer_.isActive()) {
    clock_.start();
    timer_.start();
  }
}

void LottieView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (timer_.isActive()) {
    elapsedBeforePause_ += clock_.elapsed();
    timer_.stop();
  }
}

void LottieView::resizeEvent(QResizeEvent*) {
  if (animation_) renderFrame(frame_);
}

}  // namespace korvanto
