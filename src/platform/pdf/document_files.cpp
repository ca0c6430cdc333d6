/*
 * Saves finished documents through writeDownload and opens files through a replaceable handler,
 * falling back to the desktop's default program. The handler is the shared state here, and a mutex
 * guards each read and change of it.
 */
#include "platform/pdf/document_files.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>
#include <mutex>

#include "core/utils/files.h"
#include "platform/pdf/pdf_document.h"

namespace korvanto {
namespace {

std::mutex g_mutex;
OpenFileHandler g_handler;

void openWithSystem(const std::string& path) {
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
  QCoreApplication* app = QCoreApplication::instance();
  // Without an application object there is no event loop to post to, so the request is dropped
  // silently.
  if (!app) return;
  // QDesktopServices must be used on the GUI thread.
  QMetaObject::invokeMethod(
      app, [url] { QDesktopServices::openUrl(url); }, Qt::QueuedConnection);
}

}  // namespace

std::string saveDocument(const std::string& fileName, const std::string& bytes) {
  return writeDownload(fileName, bytes);
}

std::string saveDocument(const std::string& fileName, pdf::PdfDocument& document) {
  return writeDownload(fileName, document.bytes());
}

void openFile(const std::string& path) {
  // Copied under the lock and called after its release, so a handler may itself call
  // setOpenFileHandler without deadlock.
  OpenFileHandler handler;
  {
    std::lock_guard lock(g_mutex);
    handler = g_handler;
  }
  if (handler)
    handler(path);
  else
    openWithSystem(path);
}

void setOpenFileHandler(OpenFileHandler handler) {
  std::lock_guard lock(g_mutex);
  g_handler = std::move(handler);
}

}  // namespace korvanto
