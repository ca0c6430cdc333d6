#include "components/image_sources.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QStandardPaths>

namespace korvanto {
namespace {

void systemImagePicker(QWidget* parent, std::function<void(QStringList)> done) {
  auto* dialog = new QFileDialog(parent, QStringLiteral("Bilder wählen"),
                                 QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                 QStringLiteral("Bilder (*.jpg *.jpeg *.png *.JPG *.JPEG *.PNG)"));
  dialog->setObjectName(QStringLiteral("imageFilePicker"));
  dialog->setFileMode(QFileDialog::ExistingFiles);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto answered = std::make_shared<bool>(false);
  QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                   [done, answered](const QStringList& files) {
                     *answered = true;
                     done(files);
                   });
  QObject::connect(dialog, &QDialog::finished, dialog, [done, answered](int) {
    if (!*answered) done({});
  });
  dialog->open();
}

void systemSingleFilePicker(QWidget* parent, const QString& filter,
                            std::function<void(QString)> done) {
  auto* dialog = new QFileDialog(parent, QStringLiteral("Datei wählen"),
                                 QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
                                 filter);
  dialog->setObjectName(QStringLiteral("singleFilePicker"));
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto answered = std::make_shared<bool>(false);
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                   [done, answered](const QString& file) {
                     *answered = true;
                     done(file);
                   });
  QObject::connect(dialog, &QDialog::finished, dialog, [done, answered](int) {
    if (!*answered) done(QString());
  });
  dialog->open();
}

SingleFilePicker& singlePickerSlot() {
  static SingleFilePicker picker = systemSingleFilePicker;
  return picker;
}

bool noCamera(QWidget*, std::function<void(std::vector<QByteArray>)>) {
  return false;
}

ImageFilePicker& pickerSlot() {
  static ImageFilePicker picker = systemImagePicker;
  return picker;
}

CameraCapture& cameraSlot() {
  static CameraCapture capture = noCamera;
  return capture;
}

}  // namespace

const ImageFilePicker& imageFilePicker() {
  return pickerSlot();
}

const CameraCapture& cameraCapture() {
  return cameraSlot();
}

void setImageFilePicker(ImageFilePicker picker) {
  pickerSlot() = picker ? std::move(picker) : ImageFilePicker(systemImagePicker);
}

const SingleFilePicker& singleFilePicker() {
  return singlePickerSlot();
}

void setSingleFilePicker(SingleFilePicker picker) {
  singlePickerSlot() = picker ? std::move(picker) : SingleFilePicker(systemSingleFilePicker);
}

void setCameraCapture(CameraCapture capture) {
  cameraSlot() = capture ? std::move(capture) : CameraCapture(noCamera);
}

PickedImages readPickedImages(const QStringList& paths, qint64 maxBytes) {
  PickedImages out;
  const qint64 megabytes = maxBytes / (1024 * 1024);
  for (const QString& path : paths) {
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    // The size first: a huge file is never read into memory.
    if (file.size() > maxBytes) {
      out.skipped << QStringLiteral("%1 (größer als %2 MB)").arg(name).arg(megabytes);
      continue;
    }
    if (!file.open(QIODevice::ReadOnly)) {
      out.skipped << QStringLiteral("%1 (nicht lesbar)").arg(name);
      continue;
    }
    QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > maxBytes) {
      out.skipped << (bytes.size() > maxBytes
                          ? QStringLiteral("%1 (größer als %2 MB)").arg(name).arg(megabytes)
                          : QStringLiteral("%1 (nicht lesbar)").arg(name));
      continue;
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    // Only what every later reader of the pictures (documents, the portal) can show.
    if (format != "png" && format != "jpeg") {
      out.skipped << QStringLiteral("%1 (kein PNG- oder JPEG-Bild)").arg(name);
      continue;
    }
    const QSize dims = reader.size();
    if (dims.isValid() && qint64(dims.width()) * dims.height() > 100'000'000) {
      out.skipped << QStringLiteral("%1 (mehr als 100 Megapixel)").arg(name);
      continue;
    }
    // Decoded small: enough to know the whole picture reads, without a huge allocation.
    reader.setAllocationLimit(0);
    if (dims.isValid()) reader.setScaledSize(dims.scaled(512, 512, Qt::KeepAspectRatio));
    if (!dims.isValid() || reader.read().isNull()) {
      out.skipped << QStringLiteral("%1 (Bild beschädigt)").arg(name);
      continue;
    }
    out.images.push_back(std::move(bytes));
  }
  return out;
}

}  // namespace korvanto
