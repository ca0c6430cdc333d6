#pragma once
// A camera that shows one picture and takes it as its stills: the screens tool's stand-in
// for a camera and the tests' edge. It keeps what was asked of it.
#include <QImage>
#include <QTemporaryDir>
#include <optional>

#include "platform/camera/camera_service.h"

namespace korvanto {

class StillCameraService : public CameraService {
 public:
  explicit StillCameraService(std::vector<CameraDevice> devices, QImage picture = {});
  ~StillCameraService() override;

  std::vector<CameraDevice> cameras() override { return devices; }
  std::unique_ptr<CameraSession> open(const CameraDevice& camera,
                                      CameraHandlers handlers) override;

  // The open camera goes away (a cable pulled out).
  void pullOut();

  std::vector<CameraDevice> devices;
  QImage picture;
  std::optional<CameraFailure> failAtOpen;  // opening reports this failure
  std::vector<QString> opened;              // ids, in order
  int released = 0;
  std::vector<QByteArray> stills;  // every still's file as written

 private:
  class Session;
  friend class Session;
  Session* open_ = nullptr;
  QTemporaryDir files_;
};

}  // namespace korvanto
