// Stand-in until the dialog is built.
#include "features/jobs/dialogs/dialog_unavailable.h"
#include "features/jobs/dialogs/job_dialogs.h"

namespace korvanto {

void showJobSumDialog(QWidget* parent, const JobEditorContext&, std::function<void()> closed) {
  showDialogUnavailable(parent, QStringLiteral("Reparaturpreis"));
  if (closed) closed();
}

}  // namespace korvanto
