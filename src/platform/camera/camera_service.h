#pragma once
// The cameras attached to the computer: list them, open one with its live picture, take
// stills into files, release it. The program's service runs on Qt Multimedia; the stand-in
// in still_camera.h shows a picture instead (tests, the screens tool).
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QVideoSink;

namespace korvanto {

struct CameraDevice {
  QString id;
  QString name;  // as the system names it
};

enum class CameraFailure {
  denied,       // no right to use the device
  unavailable,  // could not be opened (busy, broken)
  lost,         // went away while open
};

struct CameraHandlers {
  // A still was taken: the file it was written to; "" when taking it failed.
  std::function<void(const QString& file)> captured;
  // The camera cannot be used (any more). May run during open().
  std::function<void(CameraFailure)> failed;
};

// One opened camera. Destroying it releases the device: nothing of it stays open or running.
class CameraSession {
 public:
  virtual ~CameraSession() = default;
  // The live picture arrives here.
  virtual QVideoSink* preview() = 0;
  // Takes a still at the camera's highest resolution; answered through `captured`.
  virtual void capture() = 0;
};

class CameraService {
 public:
  virtual ~CameraService() = default;
  virtual std::vector<CameraDevice> cameras() = 0;
  virtual std::unique_ptr<CameraSession> open(const CameraDevice& camera,
                                              CameraHandlers handlers) = 0;
};

// The attached cameras through Qt Multimedia (on Linux: V4L2 through GStreamer).
std::shared_ptr<CameraService> multimediaCameraService();

}  // namespace korvanto
