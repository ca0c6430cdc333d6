#include "components/file_picker.h"

#include <QFileDialog>
#include <QStandardPaths>
#include <memory>

namespace korvanto {
namespace {

void systemFilePicker(QWidget* parent, const QStringList& extensions,
                      std::function<void(std::optional<QString>)> done) {
  QStringList patterns;
  for (const auto& e : extensions)
    patterns << QStringLiteral("*.") + e << QStringLiteral("*.") + e.toUpper();
  auto* dialog =
      new QFileDialog(parent, QStringLiteral("Datei wählen"),
                      QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                      extensions.join(QStringLiteral(", ")).toUpper() + QStringLiteral(" (") +
                          patterns.join(QLatin1Char(' ')) + QStringLiteral(")"));
  dialog->setObjectName(QStringLiteral("filePicker"));
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto answered = std::make_shared<bool>(false);
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                   [done, answered](const QString& file) {
                     *answered = true;
                     done(file);
                   });
  QObject::connect(dialog, &QDialog::finished, dialog, [done, answered](int) {
    if (!*answered) done(std::nullopt);
  });
  dialog->open();
}

FilePicker& filePickerSlot() {
  static FilePicker picker = systemFilePicker;
  return picker;
}

}  // namespace

void pickFile(QWidget* parent, const QStringList& extensions,
              std::function<void(std::optional<QString>)> done) {
  filePickerSlot()(parent, extensions, std::move(done));
}

void setFilePicker(FilePicker picker) {
  filePickerSlot() = picker ? std::move(picker) : FilePicker(systemFilePicker);
}

}  // namespace korvanto
