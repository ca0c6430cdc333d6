/*
 * Puts the given name into a fixed German sentence and shows it through MessageBar on the parent.
 */
#include "features/jobs/dialogs/dialog_unavailable.h"

#include "components/message_bar.h"

namespace korvanto {

void showDialogUnavailable(QWidget* parent, const QString& what) {
  MessageBar::show(parent, QStringLiteral("Nicht verfügbar"),
                   QStringLiteral("„%1“ ist noch nicht verfügbar.").arg(what));
}

}  // namespace korvanto
