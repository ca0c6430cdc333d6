/*
 * Saves a batch of CSV files and tells the user the outcome in a message bar. exportCsvFiles
 * collects the path of each saved file, and that list serves the clean-up after a failure, the
 * bar's text and the return value. exportCsv sends a single file through the same steps.
 */
#include "components/csv_export.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "components/message_bar.h"
#include "core/logger.h"

namespace korvanto {

std::vector<std::string> exportCsvFiles(QWidget* host, const std::vector<CsvFile>& files,
                                        const CsvSaver& save, ExportOpener openUrl) {
  std::vector<std::string> paths;
  if (files.empty()) return paths;
  for (const CsvFile& file : files) {
    try {
      // A path joins the list only once its file is saved: if the third of three throws, paths
      // holds the first two and just those are removed.
      paths.push_back(save ? save(file.name, file.rows) : saveCsvFile(file.name, file.rows));
    } catch (const std::exception& e) {
      logger().e("Fehler beim Exportieren (" + file.name + ") ", e);
      // Half an export is no export: the files already written go again.
      for (const std::string& written : paths) QFile::remove(QString::fromStdString(written));
      MessageBar::show(host, QStringLiteral("Fehler"), QString::fromUtf8(e.what()),
                       MessageKind::error);
      return {};
    }
  }
  // The names one to a line, then their folder: a whole path is one long word that a
  // narrow bar cannot wrap.
  QStringList shown, lines;
  for (const std::string& path : paths) {
    shown << QString::fromStdString(path);
    lines << QFileInfo(shown.back()).fileName();
  }
  // The first path's folder stands for all. front() is valid here, since an empty files and a
  // failed save have both returned earlier.
  lines << QStringLiteral("Ordner: ") +
               QDir::toNativeSeparators(QFileInfo(shown.front()).absolutePath());
  const QString lead =
      shown.size() == 1 ? QStringLiteral("Die CSV-Datei wurde im Downloads-Ordner gespeichert:")
                        : QStringLiteral("Die CSV-Dateien wurden im Downloads-Ordner gespeichert:");
  MessageBar::showSavedFiles(host, QStringLiteral("Exportiert"),
                             lead + QStringLiteral("\n") + lines.join(QStringLiteral("\n")), shown,
                             std::move(openUrl));
  return paths;
}

std::string exportCsv(QWidget* host, const std::string& name, const std::vector<CsvRow>& rows,
                      const CsvSaver& save, ExportOpener openUrl) {
  const auto paths = exportCsvFiles(host, {{name, rows}}, save, std::move(openUrl));
  return paths.empty() ? std::string() : paths.front();
}

}  // namespace korvanto
