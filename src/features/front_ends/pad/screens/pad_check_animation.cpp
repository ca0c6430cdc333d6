/*
 * makePadCheckAnimation prepares the view without calling play; restartPadCheckAnimation stops a
 * run in progress and plays again, and ignores null or a widget of another type.
 */
#include "features/front_ends/pad/screens/pad_check_animation.h"

#include "features/front_ends/widgets/lottie_view.h"

namespace korvanto {

QWidget* makePadCheckAnimation(QWidget* parent) {
  auto* view = new LottieView(parent);
  view->setObjectName(QStringLiteral("pad.confirmed.check"));
  view->load(QStringLiteral(":/assets/check_animation.json"));
  view->setDuration(3000);
  view->setFixedSize(300, 300);
  return view;
}

void restartPadCheckAnimation(QWidget* animation) {
  if (auto* view = qobject_cast<LottieView*>(animation)) {
    view->stop();
    view->play();
  }
}

}  // namespace korvanto
