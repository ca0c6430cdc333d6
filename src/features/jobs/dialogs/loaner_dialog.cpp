// Stand-in until the dialog is built.
#include "features/jobs/dialogs/dialog_unavailable.h"
#include "features/jobs/dialogs/job_dialogs.h"

namespace korvanto {

void showLoanerDialog(QWidget* parent, const JobEditorContext&, DialogDone done) {
  showDialogUnavailable(parent, QStringLiteral("Leihgerät"));
  if (done) done(false);
}

void showLoanerNotReturnedDialog(QWidget* parent, const JobEditorContext&, DialogDone done) {
  showDialogUnavailable(parent, QStringLiteral("Leihgerät zurückgegeben?"));
  if (done) done(false);
}

}  // namespace korvanto
