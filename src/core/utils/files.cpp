/*
 * Puts bytes into the Downloads folder through a QSaveFile.
 */
#include "core/utils/files.h"

#include <QSaveFile>
#include <stdexcept>

#include "core/config.h"
#include "core/utils/file_names.h"

namespace korvanto {

std::string writeDownload(const std::string& fileName, std::string_view bytes) {
  const std::string path = config::downloadsDir() + "/" + safeFileName(fileName);
  QSaveFile file(QString::fromStdString(path));
  // The order matters: commit runs only after a complete write. Without it QSaveFile discards the
  // temporary file, and an existing file of that name stays as it was.
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
          static_cast<qint64>(bytes.size()) ||
      !file.commit()) {
    throw std::runtime_error("Datei konnte nicht gespeichert werden: " + path + " (" +
                             file.errorString().toStdString() + ")");
  }
  return path;
}

}  // namespace korvanto
