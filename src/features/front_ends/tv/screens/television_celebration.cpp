/*
 * Lays two Lottie animations over each other in one widget that ignores the mouse. The class stays
 * private to this file and is handed out as a plain QWidget; the restart and stop functions
 * recover it with dynamic_cast, so a null pointer or another kind of widget is left alone.
 */
#include "features/front_ends/tv/screens/television_celebration.h"

#include <QResizeEvent>
#include <QWidget>

#include "features/front_ends/widgets/lottie_view.h"

namespace korvanto {
namespace {

// Confetti over the whole box, the document in the middle at half its size; both
// played once over 6 s.
class TelevisionCelebration : public QWidget {
 public:
  explicit TelevisionCelebration(QWidget* parent)
      : QWidget(parent), confetti_(new LottieView(this)), document_(new LottieView(this)) {
    setObjectName(QStringLiteral("tv.confetti"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    confetti_->setObjectName(QStringLiteral("tv.confetti.animation"));
    document_->setObjectName(QStringLiteral("tv.document.animation"));
    confetti_->load(QStringLiteral(":/assets/confetti.json"));
    document_->load(QStringLiteral(":/assets/document.json"));
    for (auto* view : {confetti_, document_}) {
      view->setDuration(6000);
      view->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
  }
  void restart() {
    // Stopped first, so that a celebration still running starts over.
    for (auto* view : {confetti_, document_}) {
      view->stop();
      view->play();
    }
  }
  void stop() {
    confetti_->stop();
    document_->stop();
  }
  bool playing() const { return confetti_->isPlaying(); }
  // The whole display it lies over.
  QSize sizeHint() const override {
    // Reads the size two levels up: with the overlay as parent, that is the screen the overlay
    // covers. Without a grandparent it falls back to 800 x 600.
    return parentWidget() && parentWidget()->parentWidget() ? parentWidget()->parentWidget()->size()
                                                            : QSize(800, 600);
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    confetti_->setGeometry(rect());
    // A quarter of the size on each side leaves the middle half: in 1920 x 1080 the document gets
    // 960 x 540 at (480, 270).
    document_->setGeometry(width() / 4, height() / 4, width() / 2, height() / 2);
  }

 private:
  LottieView* confetti_;
  LottieView* document_;
};

}  // namespace

QWidget* makeTelevisionCelebration(QWidget* parent) { return new TelevisionCelebration(parent); }

void restartTelevisionCelebration(QWidget* celebration) {
  if (auto* c = dynamic_cast<TelevisionCelebration*>(celebration)) c->restart();
}

void stopTelevisionCelebration(QWidget* celebration) {
  if (auto* c = dynamic_cast<TelevisionCelebration*>(celebration)) c->stop();
}

}  // namespace korvanto
