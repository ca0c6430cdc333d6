#include "components/file_picker.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <memory>

namespace korvanto {

void pickFile(QWidget* parent, const QStringList& extensions,
              std::function<void(std::optional<PickedFile>)> done) {
  QStringList patterns;
  for (const auto& e : extensions) patterns << QStringLiteral("*.") + e;
  auto* dialog = new QFileDialog(parent, QStringLiteral("Datei auswählen"), QString(),
                                 QStringLiteral("Dateien (%1)").arg(patterns.join(' ')));
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto answered = std::make_shared<bool>(false);
  auto finish = [done, answered](std::optional<PickedFile> file) {
    if (*answered) return;
    *answered = true;
    done(std::move(file));
  };
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [finish](const QString& path) {
    QFile file(path);
    PickedFile picked{QFileInfo(path).fileName(), {}};
    if (file.size() > kPickedFileLimit) return finish(picked);
    if (!file.open(QIODevice::ReadOnly)) return finish(std::nullopt);
    const QByteArray bytes = file.readAll();
    picked.bytes.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    finish(std::move(picked));
  });
  QObject::connect(dialog, &QFileDialog::rejected, dialog, [finish] { finish(std::nullopt); });
  dialog->open();
}

}  // namespace korvanto
