#include "components/csv_export.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

#include "components/message_bar.h"
#include "core/logger.h"

namespace korvanto {

std::string exportCsv(QWidget* host, const std::string& name, const std::vector<CsvRow>& rows,
                      const CsvSaver& save, std::function<void(const QUrl&)> openUrl) {
  std::string path;
  try {
    path = save ? save(name, rows) : saveCsvFile(name, rows);
  } catch (const std::exception& e) {
    logger().e("Fehler beim Exportieren (" + name + ") ", e);
    MessageBar::show(host, QStringLiteral("Fehler"), QString::fromUtf8(e.what()),
                     MessageKind::error);
    return {};
  }
  const QString file = QString::fromStdString(path);
  const QUrl folder = QUrl::fromLocalFile(QFileInfo(file).absolutePath());
  if (!openUrl) openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  MessageBar::show(host, QStringLiteral("Exportiert"),
                   QStringLiteral("Die CSV Datei wurde im Downloads-Ordner gespeichert\n") +
                       QDir::toNativeSeparators(file),
                   MessageKind::info,
                   {QStringLiteral("Ordner öffnen"), [openUrl, folder] { openUrl(folder); }});
  return path;
}

}  // namespace korvanto
