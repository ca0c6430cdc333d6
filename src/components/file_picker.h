#pragma once
// One file from the operating system's open dialog, limited to some extensions. A seam,
// so tests (and the screens tool) can stand in for the dialog.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace korvanto {

// Calls done with the chosen path, or none when cancelled. Never blocks.
using FilePicker = std::function<void(QWidget* parent, const QStringList& extensions,
                                      std::function<void(std::optional<QString>)> done)>;

// Where the system picker opens: backups and CSV files are written to the Downloads
// folder and looked for there; anything else in the documents folder.
QString filePickerStartFolder(const QStringList& extensions);
// Opens the picker (extensions without dot: {"pdf"}).
void pickFile(QWidget* parent, const QStringList& extensions,
              std::function<void(std::optional<QString>)> done);
// An empty function restores the system dialog.
void setFilePicker(FilePicker picker);

// A picked file read whole into memory.
struct PickedFile {
  QString name;  // the file name without folder
  std::string bytes;
};
// Files larger than this are not read; the answer then has a name and no bytes, so the
// caller can refuse it by name.
inline constexpr qint64 kPickedFileLimit = 64LL * 1024 * 1024;
// Picks through pickFile and reads the file; done runs once with it, or nothing when
// cancelled or the file cannot be read.
void pickFileContents(QWidget* parent, const QStringList& extensions,
                      std::function<void(std::optional<PickedFile>)> done);

}  // namespace korvanto
