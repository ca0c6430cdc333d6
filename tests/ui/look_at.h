#pragma once
// With KORVANTO_TEST_SHOTS=<folder>: the window a test reached as PNG files there, light
// and dark, 1280 and 480 wide ("<name>-<light|dark>-<width>.png"), to look at a screen.
#include <QApplication>
#include <QTest>
#include <QWidget>

#include "components/theme.h"

namespace korvanto::test {

inline void lookAt(QWidget* w, const QString& name) {
  const QByteArray folder = qgetenv("KORVANTO_TEST_SHOTS");
  if (folder.isEmpty() || !w) return;
  QWidget* window = w->window();
  const QSize before = window->size();
  for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
    applyTheme(*qApp, Theme::make(mode));
    for (int width : {1280, 480}) {
      window->resize(width, 800);
      QTest::qWait(50);
      window->grab().save(QString::fromLocal8Bit(folder) + "/" + name +
                          (mode == ThemeMode::light ? "-light-" : "-dark-") +
                          QString::number(width) + ".png");
    }
  }
  applyTheme(*qApp, Theme::make(ThemeMode::light));
  window->resize(before);
  QTest::qWait(20);
}

}  // namespace korvanto::test
