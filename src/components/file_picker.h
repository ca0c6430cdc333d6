#pragma once
// The native picker for one file, read whole into memory.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace korvanto {

struct PickedFile {
  QString name;  // the file name without folder
  std::string bytes;
};

// Files larger than this are not read; the picker answers with a file that has a name
// and no bytes, so the caller can refuse it by name.
inline constexpr qint64 kPickedFileLimit = 64LL * 1024 * 1024;

// Opens the picker over parent (no nested event loop), restricted to the extensions
// ("pdf", "png" ...); done runs once with the file, or nothing when cancelled or the
// file cannot be read.
void pickFile(QWidget* parent, const QStringList& extensions,
              std::function<void(std::optional<PickedFile>)> done);

}  // namespace korvanto
