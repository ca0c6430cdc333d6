#include "app/startup_probe.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <string>

#include "core/config.h"

namespace korvanto {
namespace {

QWidget* probeShown(const char* name) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    if (auto* w = top->findChild<QWidget*>(QString::fromLatin1(name)); w && w->isVisible())
      return w;
  }
  return nullptr;
}

bool probeLabelFilled(const char* name) {
  auto* label = qobject_cast<QLabel*>(probeShown(name));
  return label && !label->text().isEmpty() && !label->text().endsWith(QLatin1Char('?'));
}

bool probeHomeFilled() {
  return probeLabelFilled("home.userName") && probeLabelFilled("home.storeNumber") &&
         probeLabelFilled("dashboard.greeting") && probeShown("dashboard.statistics") &&
         !probeShown("home.loading") && !probeShown("home.userLoading");
}

}  // namespace

void installStartupProbe() {
  const std::string until = config::valueOr("STARTUP_PROBE", "");
  if (until.empty()) return;
  auto* timer = new QTimer(qApp);
  timer->setInterval(1);
  auto signIn = std::make_shared<bool>(false);
  QObject::connect(timer, &QTimer::timeout, qApp, [timer, until, signIn] {
    if (!*signIn && probeShown("signIn.email")) {
      *signIn = true;
      std::puts("signIn");
      std::fflush(stdout);
      if (until == "signIn") {
        timer->stop();
        QApplication::quit();
      }
    }
    if (probeHomeFilled()) {
      std::puts("home");
      std::fflush(stdout);
      timer->stop();
      QApplication::quit();
    }
  });
  timer->start();
}

}  // namespace korvanto
