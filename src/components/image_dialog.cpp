#include "components/image_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/image_sources.h"
#include "components/image_viewer.h"
#include "components/masonry_layout.h"
#include "components/theme.h"

namespace korvanto {
namespace {

constexpr int kImageCardWidth = 120;
constexpr int kImageCardHeight = 90;

// One collected picture: covers a 120 x 90 box with round corners inside a dashed frame.
class ImageCard : public QWidget {
 public:
  ImageCard(const QByteArray& bytes, QWidget* parent) : QWidget(parent) {
    image_ = QImage::fromData(bytes);
    setFixedSize(kImageCardWidth + 10, kImageCardHeight);
    setCursor(image_.isNull() ? Qt::ArrowCursor : Qt::PointingHandCursor);
  }
  void setOpen(std::function<void()> open) { open_ = std::move(open); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(1, 1, kImageCardWidth - 2, kImageCardHeight - 2);
    QPainterPath path;
    path.addRoundedRect(box, 20, 20);
    const QColor border = image_.isNull()
                              ? (t.dark() ? QColor(0x61, 0x61, 0x61) : QColor(0xBD, 0xBD, 0xBD))
                              : (t.dark() ? QColor(Qt::white) : QColor(Qt::black));
    if (!image_.isNull()) {
      p.save();
      p.setClipPath(path);
      const QSizeF cover = QSizeF(image_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
      p.drawImage(QRectF(box.center() - QPointF(cover.width() / 2, cover.height() / 2), cover),
                  image_);
      p.restore();
    } else {
      makeIcon(Icon::camera, border)
          .paint(&p, QRect(kImageCardWidth / 2 - 14, kImageCardHeight / 2 - 14, 28, 28));
    }
    QPen dashed(border, 1.5);
    dashed.setDashPattern({4, 2});
    p.setPen(dashed);
    p.drawPath(path);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!image_.isNull() && event->button() == Qt::LeftButton && open_) open_();
  }

 private:
  QImage image_;
  std::function<void()> open_;
};

QPushButton* imageDialogButton(const QString& name, const QString& text, Icon icon,
                               std::function<void()> fn, QWidget* parent) {
  const Theme& t = currentTheme();
  auto* b = makeActionButton(name,
                             {.text = text,
                              .icon = icon,
                              .color = t.container,
                              .textColor = t.dark() ? QColor(Qt::white) : QColor(Qt::black),
                              .lightText = true,
                              .verticalPadding = 9,
                              .horizontalPadding = 20},
                             std::move(fn), parent);
  b->setMinimumHeight(40);
  return b;
}

}  // namespace

QWidget* makeImageCard(const QString& name, const std::vector<QByteArray>& pictures, int index,
                       std::function<void()> remove, QWidget* parent) {
  auto* card = new ImageCard(pictures[index], parent);
  card->setObjectName(name);
  card->setOpen([card, pictures, index] {
    std::vector<ViewerImage> all;
    for (int k = 0; k < static_cast<int>(pictures.size()); ++k)
      all.push_back({std::to_string(k), pictures[k]});
    HistorieImageViewer::open(card, std::move(all), {.start = index});
  });
  auto* mark = makeIconButton(name + QStringLiteral(".remove"), Icon::remove,
                              QStringLiteral("Bild entfernen"), std::move(remove), "dangerIcon",
                              card);
  mark->setIcon(makeIcon(Icon::remove, Qt::white));
  mark->setIconSize(QSize(16, 16));
  mark->setFixedSize(28, 28);
  mark->move(kImageCardWidth - 28 - 6, 6);
  return card;
}

QWidget* makeEmptyImageCard(const QString& name, QWidget* parent) {
  auto* card = new ImageCard({}, parent);
  card->setObjectName(name);
  return card;
}

ImageGridGeometry imageGridGeometry(const QSize& window) {
  ImageGridGeometry g{};
  if (window.width() > 700) {
    g.width = 600;
    g.columns = 4;
  } else {
    g.width = std::max(0, window.width() - 100);
    g.columns = std::max(1, g.width / 150);
  }
  g.height = std::max(0, static_cast<int>(window.height() * 0.9) - 465);
  return g;
}

ImageDialog::ImageDialog(QWidget* parent) : CustomDialog(QStringLiteral("imageDialog"), parent) {
  setHeading(QStringLiteral("Bilder hochladen / aufnehmen"));
  auto* files = imageDialogButton(
      QStringLiteral("imageDialog.files"), QStringLiteral("Bilder aus Dateien wählen"),
      Icon::folder, [this] { pickFiles(); }, this);
  auto* camera = imageDialogButton(
      QStringLiteral("imageDialog.camera"), QStringLiteral("Bilder aufnehmen"), Icon::camera,
      [this] { takePictures(); }, this);
  note_ = new QLabel(this);
  note_->setObjectName(QStringLiteral("imageDialog.note"));
  setKind(note_, "fieldError");
  note_->setWordWrap(true);
  note_->hide();

  gridArea_ = new QScrollArea(this);
  gridArea_->setObjectName(QStringLiteral("imageDialog.grid"));
  gridArea_->setFrameShape(QFrame::NoFrame);
  setKind(gridArea_, "plain");
  gridArea_->setWidgetResizable(true);
  gridArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  gridArea_->viewport()->setAutoFillBackground(false);
  gridBody_ = new QWidget;
  gridBody_->setAutoFillBackground(false);
  grid_ = new MasonryLayout(gridBody_);
  grid_->setSpacings(20, 5);
  gridArea_->setWidget(gridBody_);

  auto* add = imageDialogButton(
      QStringLiteral("imageDialog.add"), QStringLiteral("Bilder hinzufügen"), Icon::save,
      [this] { accept(); }, this);

  content()->addWidget(files);
  content()->addWidget(camera);
  content()->addWidget(note_);
  content()->addSpacing(20);
  content()->addWidget(gridArea_, 0, Qt::AlignHCenter);
  content()->addStretch(1);
  content()->addWidget(add);
  fitGrid();
}

void ImageDialog::showEvent(QShowEvent* event) {
  fitGrid();
  CustomDialog::showEvent(event);
}

void ImageDialog::fitGrid() {
  QWidget* host = parentWidget() ? parentWidget()->window() : this;
  const ImageGridGeometry g = imageGridGeometry(host->size());
  grid_->setFixedColumns(g.columns);
  gridArea_->setFixedWidth(std::max(kImageCardWidth + 10, g.width));
  // Room for at least one row of cards, even in a low window: the dialog scrolls then.
  gridArea_->setFixedHeight(std::max(kImageCardHeight + 10, g.height));
  // The dialog is 90 % of the window high.
  setMinimumHeight(
      std::min(static_cast<int>(host->height() * 0.9), dialogConstraints(host).height()));
}

int ImageDialog::gridColumns() const {
  return grid_->columnsFor(gridArea_->width());
}

QString ImageDialog::note() const {
  return note_->isHidden() ? QString() : note_->text();
}

void ImageDialog::setNote(const QString& note) {
  note_->setText(note);
  note_->setVisible(!note.isEmpty());
}

void ImageDialog::addImages(std::vector<QByteArray> images) {
  for (auto& image : images) images_.push_back(std::move(image));
  rebuildGrid();
}

void ImageDialog::removeImage(int index) {
  if (index < 0 || index >= static_cast<int>(images_.size())) return;
  images_.erase(images_.begin() + index);
  rebuildGrid();
}

void ImageDialog::rebuildGrid() {
  while (QLayoutItem* item = grid_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  for (int i = 0; i < static_cast<int>(images_.size()); ++i)
    grid_->addWidget(makeImageCard(QStringLiteral("imageDialog.image") + QString::number(i),
                                   images_, i, [this, i] { removeImage(i); }, gridBody_));
  gridBody_->updateGeometry();
}

void ImageDialog::pickFiles() {
  if (reading_) return;
  QPointer<ImageDialog> self(this);
  imageFilePicker()(this, [self](QStringList paths) {
    if (!self || paths.isEmpty()) return;
    self->reading_ = true;
    self->setNote({});
    // Reading and checking the files takes a moment; the dialog stays responsive.
    QThreadPool::globalInstance()->start([self, paths] {
      PickedImages picked = readPickedImages(paths);
      QCoreApplication* app = QCoreApplication::instance();
      if (!app) return;
      QMetaObject::invokeMethod(
          app,
          [self, picked = std::move(picked)]() mutable {
            if (!self) return;
            self->reading_ = false;
            self->addImages(std::move(picked.images));
            if (!picked.skipped.isEmpty())
              self->setNote(QStringLiteral("Nicht übernommen: ") +
                            picked.skipped.join(QStringLiteral(", ")));
          },
          Qt::QueuedConnection);
    });
  });
}

void ImageDialog::takePictures() {
  QPointer<ImageDialog> self(this);
  const bool started = cameraCapture()(this, [self](std::vector<QByteArray> shots) {
    if (self) self->addImages(std::move(shots));
  });
  if (!started) setNote(QStringLiteral("Keine Kamera angeschlossen"));
}

ImageDialog* showImageDialog(QWidget* parent, std::function<void(std::vector<QByteArray>)> done) {
  auto* dialog = new ImageDialog(parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, fn = std::move(done)](int) {
    if (fn) fn(dialog->images());
  });
  dialog->open();
  return dialog;
}

}  // namespace korvanto
