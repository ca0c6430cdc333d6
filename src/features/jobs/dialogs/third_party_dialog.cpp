// Stand-in until the dialog is built.
#include "features/jobs/dialogs/dialog_unavailable.h"
#include "features/jobs/dialogs/job_dialogs.h"

namespace korvanto {

void showThirdPartyDialog(QWidget* parent, const JobEditorContext&, DialogDone done) {
  showDialogUnavailable(parent, QStringLiteral("Gerät einsenden"));
  if (done) done(false);
}

}  // namespace korvanto
