/*
 * Covers each visible, non-empty top-level window with a child label holding its picture, runs the
 * change beneath, then animates the labels' opacity down to 0 and deletes them.
 */
#include "components/theme_fade.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QWidget>
#include <vector>

namespace korvanto {

void fadeThemeChange(const std::function<void()>& change) {
  std::vector<QLabel*> covers;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible() || window->width() <= 0 || window->height() <= 0) continue;
    auto* cover = new QLabel(window);
    cover->setObjectName(QStringLiteral("themeFade"));
    cover->setPixmap(window->grab());
    cover->setGeometry(window->rect());
    cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    cover->raise();
    cover->show();
    covers.push_back(cover);
  }
  change();
  for (QLabel* cover : covers) {
    // The change may have added or raised child widgets, so the cover goes on top again.
    cover->raise();
    auto* effect = new QGraphicsOpacityEffect(cover);
    cover->setGraphicsEffect(effect);
    // Effect and animation are children of the cover, so they go with it, even if the window is
    // destroyed mid-fade.
    auto* fade = new QPropertyAnimation(effect, "opacity", cover);
    fade->setDuration(static_cast<int>(kThemeFade.count()));
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    QObject::connect(fade, &QPropertyAnimation::finished, cover, &QObject::deleteLater);
    fade->start();
  }
}

}  // namespace korvanto
