#pragma once
// "Gerät versenden": tracking number and carrier of a device sent away. "Bestätigen"
// sends GotTrackingData with both texts as they are and the editor state's save flag,
// then the dialog closes accepted; any other way out sends nothing.
//
// objectNames: "trackingDialog", ".trackingNumber", ".deliveryService", ".confirm".
#include "features/jobs/dialogs/editor_dialog_icons.h"
#include "features/jobs/dialogs/job_dialogs.h"

namespace korvanto {

class CustomTextField;

class TrackingDialog : public EditorDialogFrame {
 public:
  TrackingDialog(const JobEditorContext& context, QWidget* parent);

 private:
  void confirm();

  std::shared_ptr<AddJobBloc> bloc_;
  CustomTextField* trackingNumber_;
  CustomTextField* deliveryService_;
};

}  // namespace korvanto
