#include "components/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaObject>
#include <QThread>

namespace korvanto {

void copyToClipboard(const QString& text) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  auto put = [text] {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
  };
  if (QThread::currentThread() == app->thread())
    put();
  else
    QMetaObject::invokeMethod(app, put, Qt::QueuedConnection);
}

}  // namespace korvanto
