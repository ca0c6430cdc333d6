#pragma once
// Collecting pictures for a history entry: from image files or a camera, shown as
// cards in a masonry grid, each with a delete mark. However the dialog is closed it
// answers the pictures collected (as encoded bytes of the files or the capture).
#include <QByteArray>
#include <QSize>
#include <functional>
#include <vector>

#include "components/custom_dialog.h"

class QLabel;
class QScrollArea;
class QWidget;

namespace korvanto {

class MasonryLayout;

// One picture's card: the picture covers a 120 x 90 box with round corners in a dashed
// frame, a red delete mark (objectName name + ".remove") at its top right runs remove. A
// click on it opens the pager over all pictures, starting at this one.
QWidget* makeImageCard(const QString& name, const std::vector<QByteArray>& pictures, int index,
                       std::function<void()> remove, QWidget* parent);
// The card of a picture still to come: a camera in a grey dashed frame.
QWidget* makeEmptyImageCard(const QString& name, QWidget* parent);

// The grid for a window: 600 wide with 4 columns above 700 wide, else the window
// width - 100 with one column per 150; at least one column, never negative sizes.
struct ImageGridGeometry {
  int width;
  int columns;
  int height;
};
ImageGridGeometry imageGridGeometry(const QSize& window);

class ImageDialog : public CustomDialog {
 public:
  // objectNames: imageDialog, imageDialog.files, imageDialog.camera, imageDialog.grid,
  // imageDialog.image<i> (with .remove), imageDialog.note, imageDialog.add,
  // imageDialog.close
  explicit ImageDialog(QWidget* parent);

  const std::vector<QByteArray>& images() const { return images_; }
  void addImages(std::vector<QByteArray> images);
  void removeImage(int index);
  // The notice under the buttons (files left out, no camera); "" when none.
  QString note() const;
  // True while picked files are being read.
  bool reading() const { return reading_; }
  int gridColumns() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void pickFiles();
  void takePictures();
  void rebuildGrid();
  void setNote(const QString& note);
  void fitGrid();

  std::vector<QByteArray> images_;
  QScrollArea* gridArea_;
  QWidget* gridBody_;
  MasonryLayout* grid_;
  QLabel* note_;
  bool reading_ = false;
};

// Opens the dialog with open(); done runs once with the pictures collected. The dialog
// deletes itself when closed.
ImageDialog* showImageDialog(QWidget* parent, std::function<void(std::vector<QByteArray>)> done);

}  // namespace korvanto
