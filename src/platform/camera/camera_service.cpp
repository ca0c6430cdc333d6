#include "platform/camera/camera_service.h"

#include <QCamera>
#include <QCameraDevice>
#include <QFileInfo>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QVideoSink>

#include "core/logger.h"

namespace korvanto {
namespace {

qint64 pixelsOf(const QSize& size) {
  return qint64(size.width()) * size.height();
}

// The camera's largest picture; among equals the most frames per second.
QCameraFormat largestFormat(const QCameraDevice& device) {
  QCameraFormat best;
  for (const QCameraFormat& f : device.videoFormats()) {
    const qint64 area = pixelsOf(f.resolution()), bestArea = pixelsOf(best.resolution());
    if (best.isNull() || area > bestArea ||
        (area == bestArea && f.maxFrameRate() > best.maxFrameRate()))
      best = f;
  }
  return best;
}

class MultimediaCameraSession : public CameraSession {
 public:
  MultimediaCameraSession(const QCameraDevice& device, CameraHandlers handlers)
      : handlers_(std::move(handlers)), camera_(device), id_(QString::fromUtf8(device.id())) {
    session_.setCamera(&camera_);
    session_.setImageCapture(&capture_);
    session_.setVideoSink(&sink_);
    QObject::connect(&sink_, &QVideoSink::videoFrameChanged, &guard_, [this] { running_ = true; });
    QObject::connect(&camera_, &QCamera::errorOccurred, &guard_,
                     [this](QCamera::Error code, const QString& text) {
                       logger().t("Kamera " + id_.toStdString() + ": " + text.toStdString() +
                                  " (" + std::to_string(int(code)) + ")");
                       if (text.contains(QStringLiteral("ermission")))
                         fail(CameraFailure::denied);
                       else
                         fail(running_ ? CameraFailure::lost : CameraFailure::unavailable);
                     });
    QObject::connect(&capture_, &QImageCapture::imageSaved, &guard_,
                     [this](int, const QString& file) { answer(file); });
    QObject::connect(&capture_, &QImageCapture::errorOccurred, &guard_,
                     [this](int, QImageCapture::Error, const QString& text) {
                       logger().t("Aufnahme fehlgeschlagen: " + text.toStdString());
                       answer({});
                     });
    QObject::connect(&devices_, &QMediaDevices::videoInputsChanged, &guard_, [this] {
      for (const QCameraDevice& d : QMediaDevices::videoInputs())
        if (QString::fromUtf8(d.id()) == id_) return;
      fail(CameraFailure::lost);
    });
    if (device.isNull() || !files_.isValid()) {
      fail(CameraFailure::unavailable);
      return;
    }
    // A device node the user may not read: not in the group that owns the cameras.
    const QFileInfo node(id_);
    if (id_.startsWith(QStringLiteral("/dev/")) && node.exists() && !node.isReadable()) {
      fail(CameraFailure::denied);
      return;
    }
    const QCameraFormat format = largestFormat(device);
    if (!format.isNull()) camera_.setCameraFormat(format);
    QSize photo = format.resolution();
    for (const QSize& s : device.photoResolutions())
      if (pixelsOf(s) > pixelsOf(photo)) photo = s;
    if (photo.isValid()) capture_.setResolution(photo);
    capture_.setFileFormat(QImageCapture::JPEG);
    capture_.setQuality(QImageCapture::HighQuality);
    camera_.start();
  }

  ~MultimediaCameraSession() override {
    // Whatever stopping reports goes nowhere: the owner is letting go.
    handlers_ = {};
    camera_.stop();
  }

  QVideoSink* preview() override { return &sink_; }

  void capture() override {
    if (failed_) {
      answer({});
      return;
    }
    capture_.captureToFile(files_.filePath(QStringLiteral("aufnahme%1.jpg").arg(++shots_)));
  }

 private:
  void answer(const QString& file) {
    if (handlers_.captured) handlers_.captured(file);
  }
  void fail(CameraFailure failure) {
    if (failed_) return;
    failed_ = true;
    camera_.stop();
    if (handlers_.failed) handlers_.failed(failure);
  }

  CameraHandlers handlers_;
  QTemporaryDir files_;
  QVideoSink sink_;
  QCamera camera_;
  QImageCapture capture_;
  QMediaDevices devices_;
  QMediaCaptureSession session_;  // let go of camera, capture and sink before they go
  QString id_;
  int shots_ = 0;
  bool running_ = false, failed_ = false;
  QObject guard_;  // the context of every connection: gone first
};

class MultimediaCameraService : public CameraService {
 public:
  std::vector<CameraDevice> cameras() override {
    std::vector<CameraDevice> out;
    for (const QCameraDevice& d : QMediaDevices::videoInputs())
      out.push_back({QString::fromUtf8(d.id()), d.description()});
    return out;
  }

  std::unique_ptr<CameraSession> open(const CameraDevice& camera,
                                      CameraHandlers handlers) override {
    QCameraDevice device;
    for (const QCameraDevice& d : QMediaDevices::videoInputs())
      if (QString::fromUtf8(d.id()) == camera.id) device = d;
    // A camera pulled out after it was listed opens as a failed one.
    return std::make_unique<MultimediaCameraSession>(device, std::move(handlers));
  }
};

}  // namespace

std::shared_ptr<CameraService> multimediaCameraService() {
  return std::make_shared<MultimediaCameraService>();
}

}  // namespace korvanto
