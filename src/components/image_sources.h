#pragma once
// Where history pictures come from: the operating system's file-open dialog and a
// camera. Both are seams, so tests (and a computer without a camera) can stand in.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

namespace korvanto {

// Opens a picker for image files (several at once) and calls done with the chosen
// paths, in the picker's order; an empty list when cancelled. Never blocks.
using ImageFilePicker = std::function<void(QWidget* parent, std::function<void(QStringList)> done)>;

// Opens a picker for one file of the given kind and calls done with its path; an empty
// text when cancelled. Never blocks. `filter` is a QFileDialog name filter, e.g.
// "PDF (*.pdf)".
using SingleFilePicker =
    std::function<void(QWidget* parent, const QString& filter, std::function<void(QString)> done)>;

// Takes pictures and calls done with the encoded images confirmed (possibly none).
// Returns false at once when no camera is attached.
using CameraCapture =
    std::function<bool(QWidget* parent, std::function<void(std::vector<QByteArray>)> done)>;

const ImageFilePicker& imageFilePicker();
const CameraCapture& cameraCapture();
const SingleFilePicker& singleFilePicker();
// An empty function restores the default (the system dialog; no camera).
void setImageFilePicker(ImageFilePicker picker);
void setCameraCapture(CameraCapture capture);
void setSingleFilePicker(SingleFilePicker picker);

// Picked files as the image dialog takes them: readable PNG or JPEG pictures of at
// most maxBytes each, in order. Every file left out is named with its reason.
struct PickedImages {
  std::vector<QByteArray> images;
  QStringList skipped;  // "name (reason)"
};
inline constexpr qint64 kMaxImageBytes = 25LL * 1024 * 1024;
PickedImages readPickedImages(const QStringList& paths, qint64 maxBytes = kMaxImageBytes);

}  // namespace korvanto
