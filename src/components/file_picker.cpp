#include "components/file_picker.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <memory>

#include "core/config.h"

namespace korvanto {
namespace {

void systemFilePicker(QWidget* parent, const QStringList& extensions,
                      std::function<void(std::optional<QString>)> done) {
  QStringList patterns;
  for (const auto& e : extensions)
    patterns << QStringLiteral("*.") + e << QStringLiteral("*.") + e.toUpper();
  auto* dialog =
      new QFileDialog(parent, QStringLiteral("Datei wählen"), filePickerStartFolder(extensions),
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

QString filePickerStartFolder(const QStringList& extensions) {
  for (const QString& e : extensions)
    if (e.compare(QStringLiteral("kvx"), Qt::CaseInsensitive) == 0 ||
        e.compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0) {
      const QString downloads = QString::fromStdString(config::downloadsDir());
      if (!downloads.isEmpty()) return downloads;
    }
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void pickFile(QWidget* parent, const QStringList& extensions,
              std::function<void(std::optional<QString>)> done) {
  filePickerSlot()(parent, extensions, std::move(done));
}

void pickFileContents(QWidget* parent, const QStringList& extensions,
                      std::function<void(std::optional<PickedFile>)> done) {
  pickFile(parent, extensions, [done = std::move(done)](std::optional<QString> path) {
    if (!path) return done(std::nullopt);
    QFile file(*path);
    PickedFile picked{QFileInfo(*path).fileName(), {}};
    if (file.size() > kPickedFileLimit) return done(picked);
    if (!file.open(QIODevice::ReadOnly)) return done(std::nullopt);
    const QByteArray bytes = file.readAll();
    picked.bytes.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    done(std::move(picked));
  });
}

void setFilePicker(FilePicker picker) {
  filePickerSlot() = picker ? std::move(picker) : FilePicker(systemFilePicker);
}

}  // namespace korvanto
