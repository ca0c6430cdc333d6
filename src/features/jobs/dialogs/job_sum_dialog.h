#pragma once
// "Preis der Reparatur": the repair price set by hand. "Anpassen" sends ChangeData with
// the entered price ("," or "."), or clears the hand-set price when the field is empty;
// a text that is no number is refused under the field and nothing is sent.
//
// objectNames: "jobSumDialog", ".jobSum", ".adjust".
#include "features/jobs/dialogs/editor_dialog_icons.h"
#include "features/jobs/dialogs/job_dialogs.h"

namespace korvanto {

class CustomTextField;

class JobSumDialog : public EditorDialogFrame {
 public:
  JobSumDialog(const JobEditorContext& context, QWidget* parent);

 private:
  void adjust();

  std::shared_ptr<AddJobBloc> bloc_;
  CustomTextField* jobSum_;
};

}  // namespace korvanto
