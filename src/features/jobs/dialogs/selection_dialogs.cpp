// Stand-in until the dialog is built.
#include "features/jobs/dialogs/dialog_unavailable.h"
#include "features/jobs/dialogs/job_dialogs.h"

namespace korvanto {

void showKVASelectionDialog(QWidget* parent, const JobEditorContext&, DialogDone done) {
  showDialogUnavailable(parent, QStringLiteral("Kostenvoranschläge"));
  if (done) done(false);
}

void showInvoiceSelectionDialog(QWidget* parent, const JobEditorContext&, DialogDone done) {
  showDialogUnavailable(parent, QStringLiteral("Rechnungen"));
  if (done) done(false);
}

}  // namespace korvanto
