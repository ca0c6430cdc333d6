/*
 * Lets the user pick a camera, take stills and hand them back as encoded bytes. The function from
 * cameraCaptureOn lists the cameras, shows the choice sheet if there are several, and opens the
 * capture dialog. That dialog opens a session whose callbacks report each still file or a failure,
 * while the preview paints frames from the session's sink. Stills collect in shots_, from which
 * the row of cards is rebuilt after each change. Finishing the dialog releases the session before
 * the shots go to the caller.
 */
#include "components/camera_capture.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

#include "components/buttons.h"
#include "components/image_dialog.h"
#include "components/theme.h"
#include "components/ui_timers.h"
#include "core/logger.h"

namespace korvanto {

using namespace std::chrono_literals;

// The live picture in a 16:9 frame, black until a picture arrives. A line over it says
// why it stopped or a shot failed; while a shot is taken the picture shows at half
// strength over white.
class CameraPreview : public QWidget {
 public:
  explicit CameraPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cameraCapture.preview"));
  }
  // Switches the preview to another sink, starting from the frame that sink holds now. Null stops
  // the feed and empties the frame, so the box goes black.
  void watch(QVideoSink* sink) {
    // The old connection goes first, otherwise frames of the former sink would keep overwriting
    // frame_. On the first call feed_ is empty and this does nothing.
    QObject::disconnect(feed_);
    frame_ = sink ? sink->videoFrame() : QVideoFrame();
    // The camera's frames may come from its own thread: queued to this one then.
    if (sink)
      feed_ = QObject::connect(sink, &QVideoSink::videoFrameChanged, this,
                               [this](const QVideoFrame& frame) {
                                 frame_ = frame;
                                 update();
                               });
    update();
  }
  void setMessage(const QString& message) {
    message_ = message;
    update();
  }
  const QString& message() const { return message_; }
  void setFlash(bool on) {
    flash_ = on;
    update();
  }
  bool flash() const { return flash_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The largest 16:9 box in the widget: 640 by 400 gives 640 by 360, set 20 down from the top.
    const QSizeF size = QSizeF(16, 9).scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
    const QRectF box(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    QPainterPath clip;
    clip.addRoundedRect(box, 12, 12);
    p.setClipPath(clip);
    p.fillRect(box, flash_ ? QColor(Qt::white) : QColor(Qt::black));
    const QImage picture = frame_.isValid() ? frame_.toImage() : QImage();
    if (!picture.isNull()) {
      p.setOpacity(flash_ ? 0.5 : 1.0);
      // The whole picture is kept, never cropped: a 640 by 480 frame in a 640 by 360 box is drawn
      // 480 by 360, leaving bars of 80 at both sides.
      const QSizeF fit = QSizeF(picture.size()).scaled(box.size(), Qt::KeepAspectRatio);
      p.drawImage(QRectF(box.center() - QPointF(fit.width() / 2, fit.height() / 2), fit), picture);
      p.setOpacity(1.0);
    }
    if (message_.isEmpty()) return;
    p.setFont(themeFont(TextRole::subtitle, weight::semiBold));
    const QRectF room = box.adjusted(space::xxl, space::l, -space::xxl, -space::l);
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    // Measured before drawing, so that the dark plate behind the text fits its wrapped lines.
    const QRectF text = p.boundingRect(room, flags, message_);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 220));
    p.drawRoundedRect(text.adjusted(-space::m, -space::s, space::m, space::s), 8, 8);
    p.setPen(Qt::white);
    p.drawText(room, flags, message_);
  }

 private:
  QVideoFrame frame_;
  QMetaObject::Connection feed_;
  QString message_;
  bool flash_ = false;
};

namespace {

constexpr int kCaptureButtonSize = 56;

// A round button with a black icon on light grey.
QToolButton* captureButton(const QString& name, Icon icon, const QString& tooltip,
                           std::function<void()> onPressed, QWidget* parent) {
  auto* button = makeIconButton(name, icon, tooltip, std::move(onPressed), "captureButton", parent);
  QIcon look = makeIcon(icon, Qt::black);
  // The icon needs its own disabled look because failed() disables the take button.
  look.addPixmap(makeIcon(icon, currentTheme().muted).pixmap(28, 28), QIcon::Disabled);
  button->setIcon(look);
  button->setIconSize(QSize(28, 28));
  button->setFixedSize(kCaptureButtonSize, kCaptureButtonSize);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// Opens the dialog without blocking; done runs when it finishes, with the shots if accepted and an
// empty list otherwise. The dialog takes the service by reference, so the connection below holds
// the shared pointer and keeps the service alive as long as the dialog.
void openCaptureDialog(QWidget* parent, const std::shared_ptr<CameraService>& service,
                       const CameraDevice& camera,
                       std::function<void(std::vector<QByteArray>)> done) {
  auto* dialog = new CameraCaptureDialog(*service, camera, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The dialog has released the camera by now (its own answer to finished comes first).
  QObject::connect(dialog, &QDialog::finished, dialog,
                   [dialog, service, done = std::move(done)](int result) {
                     done(result == QDialog::Accepted ? dialog->shots()
                                                      : std::vector<QByteArray>{});
                   });
  dialog->open();
}

}  // namespace

QString cameraListName(const CameraDevice& camera) {
  // Cuts the name at the first angle bracket: "Cam <usb1>" shows as "Cam", and a name that starts
  // with the bracket falls back to "Kamera".
  const QString name = camera.name.section(QLatin1Char('<'), 0, 0).trimmed();
  return name.isEmpty() ? QStringLiteral("Kamera") : name;
}

QString cameraFailureText(CameraFailure failure) {
  switch (failure) {
    case CameraFailure::denied:
      return QStringLiteral("Kein Zugriff auf die Kamera");
    case CameraFailure::unavailable:
      return QStringLiteral("Die Kamera konnte nicht geöffnet werden");
    case CameraFailure::lost:
      return QStringLiteral("Die Kamera wurde getrennt");
  }
  return {};
}

// The returned function answers false, without calling done, when there is no camera. True means a
// dialog is open and done gets its answer later, an empty list if the user backs out.
CameraCapture cameraCaptureOn(std::shared_ptr<CameraService> service) {
  return [service](QWidget* parent, std::function<void(std::vector<QByteArray>)> done) {
    const std::vector<CameraDevice> cameras = service->cameras();
    std::string list = "Kameras:";
    for (const CameraDevice& c : cameras)
      list += " " + c.name.toStdString() + " (" + c.id.toStdString() + ")";
    logger().t(list);
    if (cameras.empty()) return false;
    if (cameras.size() == 1) {
      logger().t("singular Camera");
      openCaptureDialog(parent, service, cameras.front(), std::move(done));
      return true;
    }
    logger().t("multiple Cameras");
    auto* sheet = new CameraSheet(cameras, parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The camera list is copied because the local one is gone when the sheet finishes. The lambda
    // is mutable so that done can be moved on to the capture dialog.
    QObject::connect(sheet, &QDialog::finished, sheet,
                     [sheet, cameras, service, caller = QPointer<QWidget>(parent),
                      done = std::move(done)](int) mutable {
                       const int i = sheet->chosen();
                       // Without a choice, or with the asking widget deleted meanwhile, the
                       // request still gets its answer: an empty list.
                       if (i < 0 || !caller) {
                         done({});
                         return;
                       }
                       logger().t("selecting " + cameras[i].name.toStdString());
                       openCaptureDialog(caller, service, cameras[i], std::move(done));
                     });
    sheet->open();
    return true;
  };
}

CameraSheet::CameraSheet(const std::vector<CameraDevice>& cameras, QWidget* parent)
    : CustomDialog(QStringLiteral("cameraSheet"), parent) {
  setHeading(QStringLiteral("Kamera wählen"));
  const QIcon icon = makeIcon(Icon::camera, currentTheme().dark() ? Qt::white : Qt::black);
  for (int i = 0; i < static_cast<int>(cameras.size()); ++i) {
    auto* row = new QPushButton(icon, cameraListName(cameras[i]), this);
    row->setObjectName(QStringLiteral("cameraSheet.camera") + QString::number(i));
    setKind(row, "sheetRow");
    row->setIconSize(QSize(24, 24));
    row->setCursor(Qt::PointingHandCursor);
    connect(row, &QPushButton::clicked, this, [this, i] {
      // Set before accept(), which emits finished: the handler there reads chosen() at once.
      chosen_ = i;
      accept();
    });
    content()->addWidget(row);
  }
}

void CameraSheet::showEvent(QShowEvent* event) {
  CustomDialog::showEvent(event);
  // Across the bottom of the program's window, not of the dialog that asked.
  QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
  while (host && host->parentWidget()) host = host->parentWidget()->window();
  if (!host) return;
  // In a window 1000 wide and 700 high, a sheet 300 high becomes 640 wide and sits 180 from the
  // left and 400 from the top, its lower edge on the window's.
  const int width = std::min(host->width(), 640);
  setMaximumWidth(width);
  resize(width, std::min(height(), host->height()));
  const QPoint origin = host->mapToGlobal(QPoint(0, 0));
  move(origin.x() + (host->width() - width) / 2, origin.y() + host->height() - height());
}

CameraCaptureDialog::CameraCaptureDialog(CameraService& service, const CameraDevice& camera,
                                         QWidget* parent)
    : CustomDialog(QStringLiteral("cameraCapture"), parent) {
  setHeading(QStringLiteral("Bilder hochladen / aufnehmen"));
  preview_ = new CameraPreview(this);

  auto* shotsArea = new QScrollArea(this);
  shotsArea->setObjectName(QStringLiteral("cameraCapture.shots"));
  shotsArea->setFrameShape(QFrame::NoFrame);
  setKind(shotsArea, "plain");
  shotsArea->setWidgetResizable(true);
  shotsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  shotsArea->viewport()->setAutoFillBackground(false);
  shotsBody_ = new QWidget;
  shotsBody_->setAutoFillBackground(false);
  shotsRow_ = new QHBoxLayout(shotsBody_);
  shotsRow_->setContentsMargins(0, 0, 0, 0);
  shotsRow_->setSpacing(0);
  shotsArea->setWidget(shotsBody_);
  // Room for the horizontal scroll bar is reserved up front, so the cards keep their 90 when it
  // appears.
  shotsArea->setFixedHeight(90 + shotsArea->horizontalScrollBar()->sizeHint().height() + 4);

  take_ = captureButton(QStringLiteral("cameraCapture.take"), Icon::camera,
                        QStringLiteral("Bild aufnehmen"), [this] { take(); }, this);
  auto* confirm = captureButton(QStringLiteral("cameraCapture.confirm"), Icon::check,
                                QStringLiteral("Bilder übernehmen"), [this] { accept(); }, this);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(20);
  buttons->addStretch(1);
  buttons->addWidget(take_);
  buttons->addWidget(confirm);
  buttons->addStretch(1);

  content()->addWidget(preview_, 0, Qt::AlignHCenter);
  content()->addWidget(shotsArea);
  content()->addLayout(buttons);
  rebuildShots();
  fitPreview();

  // Opened after the widgets are built, because the callbacks use the preview, the take button and
  // the row of shots.
  session_ = service.open(camera, {.captured = [this](const QString& file) { taken(file); },
                                   .failed = [this](CameraFailure f) { failed(f); }});
  // A failure reported during open() has already set broken_; watching then would undo the stopped
  // preview.
  if (session_ && !broken_) preview_->watch(session_->preview());
  // Closed however: the camera goes at once, not when the dialog is deleted later.
  connect(this, &QDialog::finished, this, [this] {
    flashes_.clear();
    flashing_ = 0;
    preview_->watch(nullptr);
    session_.reset();
  });
}

CameraCaptureDialog::~CameraCaptureDialog() = default;

QString CameraCaptureDialog::previewMessage() const {
  return preview_->message();
}

bool CameraCaptureDialog::flashing() const {
  return preview_->flash();
}

void CameraCaptureDialog::showEvent(QShowEvent* event) {
  // Fitted again because the window may have been resized since the constructor ran.
  fitPreview();
  CustomDialog::showEvent(event);
}

// Sizes the preview to the largest 16:9 area the dialog limit leaves. A limit of 1000 by 700 gives
// 948 by 533 at first; only 400 of height is free, so it becomes 711 by 400. The lower bounds 240
// and 135 are themselves 16:9, and they hold even where the limit is smaller.
void CameraCaptureDialog::fitPreview() {
  QWidget* host = parentWidget() ? parentWidget()->window() : this;
  const QSize limit = dialogConstraints(host);
  // Beside the picture: margins, heading, the row of shots and the buttons.
  int width = std::max(240, limit.width() - 52);
  int height = width * 9 / 16;
  const int room = limit.height() - 300;
  if (height > room) {
    height = std::max(135, room);
    width = height * 16 / 9;
  }
  preview_->setFixedSize(width, height);
}

// Only asks for a still; the result comes back through the captured callback to taken().
void CameraCaptureDialog::take() {
  if (session_ && !broken_) session_->capture();
}

// Handles the session's answer to a capture; an empty file name means the shot failed. The bytes
// are read when the flash ends, and only then does a card appear.
void CameraCaptureDialog::taken(const QString& file) {
  if (file.isEmpty()) {
    preview_->setMessage(QStringLiteral("Das Bild konnte nicht aufgenommen werden"));
    return;
  }
  // A good shot clears an earlier error line, but the reason for a lost camera stays.
  if (!broken_) preview_->setMessage({});
  // Counts overlapping flashes: with two shots inside 100 ms the first timer lowers the count to 1
  // and the preview stays lit until the second brings it to 0.
  ++flashing_;
  preview_->setFlash(true);
  flashes_.push_back(uiTimers().singleShot(100ms, this, [this, file] {
    if (--flashing_ == 0) preview_->setFlash(false);
    QFile still(file);
    QByteArray bytes = still.open(QIODevice::ReadOnly) ? still.readAll() : QByteArray();
    // A file that cannot be opened and one without content are treated alike: a message, and no
    // card.
    if (bytes.isEmpty()) {
      preview_->setMessage(QStringLiteral("Das Bild konnte nicht gelesen werden"));
      return;
    }
    shots_.push_back(std::move(bytes));
    rebuildShots();
  }));
}

// Stops the live picture and further shots for good, since broken_ is never reset. Shots already
// taken stay, and the confirm button still hands them over.
void CameraCaptureDialog::failed(CameraFailure failure) {
  logger().t(failure == CameraFailure::denied ? std::string("No Camera access")
                                              : cameraFailureText(failure).toStdString());
  broken_ = true;
  preview_->watch(nullptr);
  preview_->setMessage(cameraFailureText(failure));
  take_->setEnabled(false);
}

void CameraCaptureDialog::removeShot(int index) {
  if (index < 0 || index >= static_cast<int>(shots_.size())) return;
  shots_.erase(shots_.begin() + index);
  // Later shots move down by one, so the cards must be made anew: after shot 1 goes, the former
  // shot 2 needs a card whose delete mark removes index 1.
  rebuildShots();
}

// Empties the row and fills it from shots_, with a placeholder card when there are none. The
// stretches at both ends keep the cards centred.
void CameraCaptureDialog::rebuildShots() {
  while (QLayoutItem* item = shotsRow_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Its own delete mark may be what runs this: gone later, out of sight now.
      w->hide();
      // Takes the old card out of the body at once, as the new cards reuse the same object names.
      w->setParent(nullptr);
      w->deleteLater();
    }
    // takeAt() hands over the layout item but not its widget, so the two are disposed of
    // separately; a stretch has no widget.
    delete item;
  }
  shotsRow_->addStretch(1);
  if (shots_.empty())
    shotsRow_->addWidget(makeEmptyImageCard(QStringLiteral("cameraCapture.noShot"), shotsBody_));
  for (int i = 0; i < static_cast<int>(shots_.size()); ++i)
    shotsRow_->addWidget(makeImageCard(QStringLiteral("cameraCapture.shot") + QString::number(i),
                                       shots_, i, [this, i] { removeShot(i); }, shotsBody_));
  shotsRow_->addStretch(1);
}

}  // namespace korvanto
