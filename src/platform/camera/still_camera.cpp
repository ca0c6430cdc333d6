#include "platform/camera/still_camera.h"

#include <QFile>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <cstring>

namespace korvanto {
namespace {

// A frame of the live picture made of an image, as a camera delivers one.
QVideoFrame videoFrameOf(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  QVideoFrame frame(QVideoFrameFormat(rgb.size(), QVideoFrameFormat::Format_BGRX8888));
  if (rgb.isNull() || !frame.map(QVideoFrame::WriteOnly)) return {};
  for (int y = 0; y < rgb.height(); ++y)
    std::memcpy(frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0), rgb.constScanLine(y),
                size_t(rgb.width()) * 4);
  frame.unmap();
  return frame;
}

}  // namespace

class StillCameraService::Session : public CameraSession {
 public:
  Session(StillCameraService* service, CameraHandlers handlers)
      : service_(service), handlers_(std::move(handlers)) {
    service_->open_ = this;
    if (service_->failAtOpen) {
      fail(*service_->failAtOpen);
      return;
    }
    sink_.setVideoFrame(videoFrameOf(service_->picture));
  }
  ~Session() override {
    if (!service_) return;
    ++service_->released;
    if (service_->open_ == this) service_->open_ = nullptr;
  }

  QVideoSink* preview() override { return &sink_; }

  void capture() override {
    QString file;
    if (!failed_ && service_) {
      file = service_->files_.filePath(
          QStringLiteral("still%1.jpg").arg(service_->stills.size() + 1));
      if (service_->picture.save(file, "JPEG")) {
        QFile written(file);
        if (written.open(QIODevice::ReadOnly)) service_->stills.push_back(written.readAll());
      } else {
        file.clear();
      }
    }
    // Answered later, as a camera does.
    QTimer::singleShot(0, &guard_, [this, file] {
      if (handlers_.captured) handlers_.captured(file);
    });
  }

  void fail(CameraFailure failure) {
    failed_ = true;
    sink_.setVideoFrame({});
    if (handlers_.failed) handlers_.failed(failure);
  }

  StillCameraService* service_;

 private:
  CameraHandlers handlers_;
  QVideoSink sink_;
  bool failed_ = false;
  QObject guard_;
};

StillCameraService::StillCameraService(std::vector<CameraDevice> devices, QImage picture)
    : devices(std::move(devices)), picture(std::move(picture)) {}

StillCameraService::~StillCameraService() {
  if (open_) open_->service_ = nullptr;
}

std::unique_ptr<CameraSession> StillCameraService::open(const CameraDevice& camera,
                                                        CameraHandlers handlers) {
  opened.push_back(camera.id);
  return std::make_unique<Session>(this, std::move(handlers));
}

void StillCameraService::pullOut() {
  if (open_) open_->fail(CameraFailure::lost);
}

}  // namespace korvanto
