#pragma once
// One file from the operating system's open dialog, limited to some extensions. A seam,
// so tests (and the screens tool) can stand in for the dialog.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace korvanto {

// Calls done with the chosen path, or none when cancelled. Never blocks.
using FilePicker = std::function<void(QWidget* parent, const QStringList& extensions,
                                      std::function<void(std::optional<QString>)> done)>;

// Opens the picker (extensions without dot: {"pdf"}).
void pickFile(QWidget* parent, const QStringList& extensions,
              std::function<void(std::optional<QString>)> done);
// An empty function restores the system dialog.
void setFilePicker(FilePicker picker);

}  // namespace korvanto
