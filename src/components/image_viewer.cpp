#include "components/image_viewer.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "components/buttons.h"
#include "components/historie_row.h"
#include "components/theme.h"

namespace korvanto {
namespace {

QToolButton* viewerRoundButton(const QString& name, Icon icon, const QString& tooltip,
                               std::function<void()> fn, QWidget* parent) {
  auto* b = makeIconButton(name, icon, tooltip, std::move(fn), "viewer", parent);
  b->setIcon(makeIcon(icon, Qt::white));
  b->setIconSize(QSize(26, 26));
  b->setFixedSize(48, 48);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

}  // namespace

ZoomImageView::ZoomImageView(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::OpenHandCursor);
}

void ZoomImageView::setImage(const QByteArray& bytes) {
  image_ = QImage::fromData(bytes);
  zoom_ = 1;
  pan_ = {};
  update();
}

void ZoomImageView::setZoom(double zoom) {
  zoom_ = std::clamp(zoom, 1.0, 10.0);
  if (zoom_ == 1) pan_ = {};
  update();
}

void ZoomImageView::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QSizeF fit = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio) * zoom_;
  const QRectF target(
      QPointF((width() - fit.width()) / 2.0, (height() - fit.height()) / 2.0) + pan_, fit);
  p.drawImage(target, image_);
}

void ZoomImageView::wheelEvent(QWheelEvent* event) {
  const double steps = event->angleDelta().y() / 120.0;
  setZoom(zoom_ * std::pow(1.2, steps));
  event->accept();
}

void ZoomImageView::mousePressEvent(QMouseEvent* event) {
  dragFrom_ = event->position() - pan_;
}

void ZoomImageView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || zoom_ <= 1) return;
  pan_ = event->position() - dragFrom_;
  update();
}

void ZoomImageView::mouseDoubleClickEvent(QMouseEvent*) {
  setZoom(zoom_ > 1 ? 1 : 2.5);
}

HistorieImageViewer* HistorieImageViewer::open(QWidget* anyWidget, std::vector<ViewerImage> images,
                                               ImageViewerOptions options) {
  auto* viewer =
      new HistorieImageViewer(anyWidget->window(), std::move(images), std::move(options));
  viewer->show();
  viewer->raise();
  viewer->setFocus(Qt::OtherFocusReason);
  return viewer;
}

HistorieImageViewer::HistorieImageViewer(QWidget* window, std::vector<ViewerImage> images,
                                         ImageViewerOptions options)
    : QWidget(window), images_(std::move(images)), options_(std::move(options)) {
  setObjectName(QStringLiteral("imageViewer"));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_DeleteOnClose);
  setGeometry(window->rect());
  window->installEventFilter(this);

  view_ = new ZoomImageView(this);
  view_->setObjectName(QStringLiteral("imageViewer.view"));
  close_ = viewerRoundButton(
      QStringLiteral("imageViewer.close"), Icon::close, QStringLiteral("Schließen"),
      [this] { close(); }, this);
  previous_ = viewerRoundButton(
      QStringLiteral("imageViewer.previous"), Icon::previous, QStringLiteral("Vorheriges Bild"),
      [this] { previous(); }, this);
  next_ = viewerRoundButton(
      QStringLiteral("imageViewer.next"), Icon::next, QStringLiteral("Nächstes Bild"),
      [this] { next(); }, this);
  position_ = new QLabel(this);
  position_->setObjectName(QStringLiteral("imageViewer.position"));
  // On a pill of its own: the picture behind may be as light as white.
  position_->setStyleSheet(
      QStringLiteral("color: white; background: rgba(0,0,0,170); border-radius: 10px;"
                     " padding: 2px 10px;"));

  if (options_.archived) {
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("imageViewer.archived"));
    box->setStyleSheet(QStringLiteral(
        "QFrame#imageViewer\\.archived { background: %1; border-radius: 12px; }")
                          .arg(currentTheme().danger.name()));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    auto* icon = new QLabel(box);
    icon->setPixmap(makeIcon(Icon::remove, Qt::white).pixmap(22, 22));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    auto* warning = new QLabel(QStringLiteral("Bilder werden heute\num 0:00 Uhr gelöscht"), box);
    warning->setStyleSheet(QStringLiteral("color: white; font-weight: 600;"));
    auto* hint = new QLabel(QStringLiteral("Sichern Sie die Bilder bei Bedarf"), box);
    hint->setStyleSheet(QStringLiteral("color: white;"));
    setKind(hint, "caption");
    texts->addWidget(warning);
    texts->addWidget(hint);
    row->addLayout(texts);
    archived_ = box;
  }

  if (options_.entry) {
    const JobHistorie& entry = *options_.entry;
    bottom_ = new QWidget(this);
    auto* column = new QVBoxLayout(bottom_);
    column->setContentsMargins(20, 40, 20, 40);
    column->setSpacing(4);
    auto* heading = new QLabel(QStringLiteral("Historieneintrag:"), bottom_);
    heading->setStyleSheet(QStringLiteral("color: white; font-weight: 700;"));
    auto* date = new QLabel(
        historieDateText(entry) + QStringLiteral(" - ") + QString::fromStdString(entry.worker),
        bottom_);
    date->setObjectName(QStringLiteral("imageViewer.date"));
    date->setStyleSheet(QStringLiteral("color: white;"));
    auto* message = new QLabel(QString::fromStdString(entry.message), bottom_);
    message->setObjectName(QStringLiteral("imageViewer.message"));
    message->setStyleSheet(QStringLiteral("color: white;"));
    message->setWordWrap(true);
    auto* remove = makeActionButton(
        QStringLiteral("imageViewer.delete"),
        {.text = QStringLiteral("Bild löschen"),
         .icon = Icon::remove,
         .kind = "danger",
         .lightText = true,
         .verticalPadding = 5,
         .horizontalPadding = 14,
         .expanded = false},
        [this] { removeCurrent(); }, bottom_);
    remove->setFocusPolicy(Qt::NoFocus);
    column->addWidget(heading);
    column->addWidget(date);
    column->addSpacing(10);
    column->addWidget(message);
    column->addSpacing(15);
    column->addWidget(remove, 0, Qt::AlignLeft);
  }
  showImage(std::clamp(options_.start, 0, std::max(0, static_cast<int>(images_.size()) - 1)));
  placeParts();
}

void HistorieImageViewer::showImage(int index) {
  current_ = index;
  if (images_.empty()) {
    view_->setImage({});
    position_->clear();
  } else {
    view_->setImage(images_[current_].bytes);
    position_->setText(QStringLiteral("%1 / %2").arg(current_ + 1).arg(images_.size()));
  }
  position_->setVisible(!images_.empty());
  const bool hasPrevious = current_ > 0;
  const bool hasNext = current_ + 1 < static_cast<int>(images_.size());
  previous_->setIcon(
      makeIcon(Icon::previous, hasPrevious ? QColor(Qt::white) : QColor(255, 255, 255, 70)));
  next_->setIcon(makeIcon(Icon::next, hasNext ? QColor(Qt::white) : QColor(255, 255, 255, 70)));
  // A faint arrow with no picture there is not available, not text to read.
  previous_->setProperty("active", hasPrevious);
  next_->setProperty("active", hasNext);
}

void HistorieImageViewer::next() {
  if (current_ + 1 < static_cast<int>(images_.size())) showImage(current_ + 1);
}

void HistorieImageViewer::previous() {
  if (current_ > 0) showImage(current_ - 1);
}

void HistorieImageViewer::removeCurrent() {
  if (images_.empty()) {
    close();
    return;
  }
  const std::string key = images_[current_].key;
  static const QRegularExpression unsaved(QStringLiteral("^unsaved_(\\d+)$"));
  const bool notSaved = key.find("unsaved") != std::string::npos;
  if (options_.addImagesToTrash)
    options_.addImagesToTrash(
        options_.index, notSaved ? std::vector<std::string>{} : std::vector<std::string>{key},
        notSaved ? std::vector<std::string>{key} : std::vector<std::string>{});
  images_.erase(images_.begin() + current_);
  // The owner drops that picture from its list to add; the later ones move up.
  if (const auto m = unsaved.match(QString::fromStdString(key)); m.hasMatch()) {
    const int removed = m.captured(1).toInt();
    for (ViewerImage& image : images_)
      if (const auto k = unsaved.match(QString::fromStdString(image.key));
          k.hasMatch() && k.captured(1).toInt() > removed)
        image.key = "unsaved_" + std::to_string(k.captured(1).toInt() - 1);
  }
  if (images_.empty()) {
    close();
    return;
  }
  showImage(std::min(current_, static_cast<int>(images_.size()) - 1));
}

void HistorieImageViewer::closeEvent(QCloseEvent* event) {
  if (options_.closed) {
    auto closed = std::move(options_.closed);
    options_.closed = nullptr;
    closed();
  }
  QWidget::closeEvent(event);
}

void HistorieImageViewer::keyPressEvent(QKeyEvent* event) {
  if (event->isAutoRepeat() && event->key() == Qt::Key_Escape) return;
  switch (event->key()) {
    case Qt::Key_Escape:
      close();
      return;
    case Qt::Key_Left:
      previous();
      return;
    case Qt::Key_Right:
      next();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void HistorieImageViewer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 235));
  if (bottom_) {
    // A shade under the texts: dark at the bottom, clear at the top.
    QLinearGradient shade(0, bottom_->geometry().top(), 0, height());
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, currentTheme().dark() ? 204 : 77));
    p.fillRect(QRect(0, bottom_->geometry().top(), width(), height()), shade);
  }
}

void HistorieImageViewer::placeParts() {
  const int w = width(), h = height();
  int bottomHeight = 0;
  if (bottom_) {
    bottomHeight = bottom_->sizeHint().height();
    bottom_->setGeometry(0, h - bottomHeight, w, bottomHeight);
  }
  view_->setGeometry(0, 0, w, h - bottomHeight);
  close_->move(w - close_->width() - 16, 16);
  previous_->move(12, (h - previous_->height()) / 2);
  next_->move(w - next_->width() - 12, (h - next_->height()) / 2);
  position_->adjustSize();
  position_->move((w - position_->width()) / 2, 20);
  if (archived_) {
    archived_->adjustSize();
    archived_->move(20, 20);
    archived_->raise();
  }
  close_->raise();
  previous_->raise();
  next_->raise();
}

bool HistorieImageViewer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    placeParts();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace korvanto
