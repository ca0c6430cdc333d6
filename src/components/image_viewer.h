#pragma once
// The pictures of a history entry over the whole window, one at a time: zoom (wheel,
// up to 10 times) and pan (drag), paging by the arrows and the arrow keys, the entry's
// date, worker and message at the bottom, and "Bild löschen", which reports the removal
// to the owner (the job editor) and takes the picture out. Without an entry it is a
// plain pager over pictures (the image dialog's preview).
//
// Keys: stored pictures under their ids, pictures not yet saved under "unsaved_<n>",
// n being their position among the pictures to add. After one of those is removed the
// later ones move up by one, as they do in the owner's list.
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "packages/job_repository/models/job_historie.h"

class QLabel;
class QToolButton;

namespace korvanto {

class ZoomImageView;

struct ViewerImage {
  std::string key;
  QByteArray bytes;
  bool operator==(const ViewerImage&) const = default;
};

// The removal of one picture: the entry's index and the key, either a stored id or an
// "unsaved_<n>" key (the other list stays empty).
using TrashImages = std::function<void(int index, const std::vector<std::string>& imageIds,
                                       const std::vector<std::string>& unsavedImages)>;

struct ImageViewerOptions {
  std::optional<JobHistorie> entry;  // none: a plain pager
  int index = 0;                     // the entry's position in its history
  bool archived = false;             // a red note that the pictures go tonight
  int start = 0;                     // the picture shown first
  TrashImages addImagesToTrash;
  std::function<void()> closed;
};

class HistorieImageViewer : public QWidget {
 public:
  // Covers the window of anyWidget and takes the keyboard focus; deletes itself when
  // closed. objectNames: imageViewer, imageViewer.view, .close, .previous, .next,
  // .archived, .date, .message, .delete, .position
  static HistorieImageViewer* open(QWidget* anyWidget, std::vector<ViewerImage> images,
                                   ImageViewerOptions options);

  int current() const { return current_; }
  const std::vector<ViewerImage>& images() const { return images_; }
  ZoomImageView* view() const { return view_; }
  void next();
  void previous();
  void removeCurrent();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool) override { return false; }

 private:
  HistorieImageViewer(QWidget* window, std::vector<ViewerImage> images, ImageViewerOptions options);
  void showImage(int index);
  void placeParts();

  std::vector<ViewerImage> images_;
  ImageViewerOptions options_;
  int current_ = 0;
  ZoomImageView* view_;
  QToolButton* close_;
  QToolButton* previous_;
  QToolButton* next_;
  QLabel* position_;
  QWidget* bottom_ = nullptr;
  QWidget* archived_ = nullptr;
};

// A picture scaled to fit, zoomable from 1 to 10 times and pannable while zoomed.
class ZoomImageView : public QWidget {
 public:
  explicit ZoomImageView(QWidget* parent = nullptr);
  void setImage(const QByteArray& bytes);
  bool hasImage() const { return !image_.isNull(); }
  double zoom() const { return zoom_; }
  void setZoom(double zoom);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QImage image_;
  double zoom_ = 1;
  QPointF pan_;
  QPointF dragFrom_;
};

}  // namespace korvanto
