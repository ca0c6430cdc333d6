// Stand-in until the dialog is built.
#include "features/jobs/dialogs/dialog_unavailable.h"
#include "features/jobs/dialogs/job_dialogs.h"

namespace korvanto {

void showKVADialog(QWidget* parent, const JobEditorContext&, std::optional<Kva>, DialogDone done) {
  showDialogUnavailable(parent, QStringLiteral("Kostenvoranschlag"));
  if (done) done(false);
}

}  // namespace korvanto
