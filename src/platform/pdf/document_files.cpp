#include "platform/pdf/document_files.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QSaveFile>
#include <QUrl>
#include <mutex>
#include <stdexcept>

#include "core/config.h"
#include "core/utils/file_names.h"

namespace korvanto {
namespace {

std::mutex g_mutex;
OpenFileHandler g_handler;

void openWithSystem(const std::string& path) {
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  // QDesktopServices must be used on the GUI thread.
  QMetaObject::invokeMethod(app, [url] { QDesktopServices::openUrl(url); }, Qt::QueuedConnection);
}

}  // namespace

std::string saveDocument(const std::string& fileName, const std::string& bytes) {
  const std::string path = config::downloadsDir() + "/" + safeFileName(fileName);
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly))
    throw std::runtime_error("Datei konnte nicht gespeichert werden: " + path + " (" +
                             file.errorString().toStdString() + ")");
  const qint64 written = file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  if (written != static_cast<qint64>(bytes.size()) || !file.commit())
    throw std::runtime_error("Datei konnte nicht gespeichert werden: " + path + " (" +
                             file.errorString().toStdString() + ")");
  return path;
}

void openFile(const std::string& path) {
  OpenFileHandler handler;
  {
    std::lock_guard lock(g_mutex);
    handler = g_handler;
  }
  if (handler) handler(path);
  else openWithSystem(path);
}

void setOpenFileHandler(OpenFileHandler handler) {
  std::lock_guard lock(g_mutex);
  g_handler = std::move(handler);
}

}  // namespace korvanto
