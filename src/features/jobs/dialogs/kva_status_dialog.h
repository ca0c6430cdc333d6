#pragma once
// "Status automatisch anpassen?": after an estimate was saved, offers to put the job at
// the shop's estimate status, which makes the next job save mail the estimate.
#include "components/custom_dialog.h"
#include "features/jobs/dialogs/job_dialogs.h"

namespace korvanto {

class KVAStatusDialog : public CustomDialog {
 public:
  // objectNames "kvaStatus", "kvaStatus.text", "kvaStatus.apply", "kvaStatus.skip".
  KVAStatusDialog(QWidget* parent, JobEditorContext context);
};

// Opens the question over parent; `closed` runs once however it closed.
void showKVAStatusDialog(QWidget* parent, const JobEditorContext& context,
                         std::function<void()> closed);

}  // namespace korvanto
