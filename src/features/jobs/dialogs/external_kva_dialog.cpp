// Stand-in until the dialog is built.
#include "features/jobs/dialogs/dialog_unavailable.h"
#include "features/jobs/dialogs/job_dialogs.h"

namespace korvanto {

void showExternalKVADialog(QWidget* parent, const JobEditorContext&, DialogDone done) {
  showDialogUnavailable(parent, QStringLiteral("Third Party Kostenvoranschlag"));
  if (done) done(false);
}

}  // namespace korvanto
