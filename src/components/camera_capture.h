#pragma once
// Pictures from a camera attached to the computer, for the image dialog: a sheet from the
// bottom of the window lists the cameras when there are several; the capture dialog shows
// the live picture, the shots taken (each can be deleted again) and the buttons that take
// one and confirm them. Only confirming answers the shots; the camera is released as soon
// as the dialog closes.
#include <QByteArray>
#include <memory>
#include <vector>

#include "components/custom_dialog.h"
#include "components/image_sources.h"
#include "platform/camera/camera_service.h"

class QHBoxLayout;
class QToolButton;

namespace korvanto {

class CameraPreview;
class UiTimerHandle;

// The image dialog's camera capture on a service: no camera attached answers false and
// opens nothing; several open the camera sheet first, one the capture dialog directly.
// done runs once, with the confirmed shots or none.
CameraCapture cameraCaptureOn(std::shared_ptr<CameraService> service);

// The name a camera is listed with: up to the first "<".
QString cameraListName(const CameraDevice& camera);
// The line the preview shows for a failure.
QString cameraFailureText(CameraFailure failure);

class CameraSheet : public CustomDialog {
 public:
  // objectNames: cameraSheet, cameraSheet.camera<i>. A row's click accepts.
  CameraSheet(const std::vector<CameraDevice>& cameras, QWidget* parent);
  int chosen() const { return chosen_; }  // -1 until a row was clicked

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  int chosen_ = -1;
};

class CameraCaptureDialog : public CustomDialog {
 public:
  // objectNames: cameraCapture, cameraCapture.preview, cameraCapture.shots,
  // cameraCapture.shot<i> (with .remove), cameraCapture.take, cameraCapture.confirm
  CameraCaptureDialog(CameraService& service, const CameraDevice& camera, QWidget* parent);
  ~CameraCaptureDialog() override;

  const std::vector<QByteArray>& shots() const { return shots_; }
  void removeShot(int index);
  // The line over the preview ("" while the picture runs untroubled).
  QString previewMessage() const;
  bool flashing() const;
  bool cameraOpen() const { return session_ != nullptr; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void take();
  void taken(const QString& file);
  void failed(CameraFailure failure);
  void rebuildShots();
  void fitPreview();

  std::unique_ptr<CameraSession> session_;
  std::vector<QByteArray> shots_;
  CameraPreview* preview_;
  QWidget* shotsBody_;
  QHBoxLayout* shotsRow_;
  QToolButton* take_;
  std::vector<std::unique_ptr<UiTimerHandle>> flashes_;  // kept until the dialog closes
  int flashing_ = 0;                                     // shots still under the flash
  bool broken_ = false;
};

}  // namespace korvanto
