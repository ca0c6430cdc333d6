#include "settle.h"

#include <QApplication>
#include <QThread>

namespace korvanto::screens {

void settleScreens(const std::function<bool()>& done, int settleMs, int rounds) {
  for (int i = 0; i < rounds && done && !done(); ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(10);
  }
  for (int waited = 0; waited < settleMs; waited += 10) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(10);
  }
}

}  // namespace korvanto::screens
