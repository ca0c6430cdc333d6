#pragma once
// Plays a Lottie animation file (a Qt resource such as ":/assets/check_animation.json"
// or a file path). Frames are rendered into an image on the timer tick, so painting
// only copies that image; the timer stops while the view is hidden and resumes where
// it stood when shown again, so a display running for days does no work unseen.
#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace rlottie {
class Animation;
}

namespace korvanto {

class LottieView : public QWidget {
  Q_OBJECT
 public:
  explicit LottieView(QWidget* parent = nullptr);
  ~LottieView() override;

  bool load(const QString& path);  // false when the file is missing or no animation
  bool isLoaded() const { return animation_ != nullptr; }

  void play();  // from the first frame
  void stop();  // back to the first frame, timer off
  bool isPlaying() const { return playing_; }
  bool isTimerActive() const { return timer_.isActive(); }

  // One run takes the file's own duration unless set here (milliseconds).
  void setDuration(int ms) { durationMs_ = ms; }
  int duration() const;
  void setLoop(bool loop) { loop_ = loop; }
  bool loops() const { return loop_; }
  int totalFrames() const;
  int currentFrame() const { return frame_; }
  void showFrame(int frame);  // draws one frame while stopped (a caller driving it)
  QImage frameImage() const { return image_; }  // the frame last rendered

  QSize sizeHint() const override { return {300, 300}; }

 Q_SIGNALS:
  void finished();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void tick();
  void renderFrame(int frame);

  std::unique_ptr<rlottie::Animation> animation_;
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 elapsedBeforePause_ = 0;
  int durationMs_ = 0;
  bool loop_ = false;
  bool playing_ = false;
  int frame_ = 0;
  QImage image_;
};

}  // namespace korvanto
