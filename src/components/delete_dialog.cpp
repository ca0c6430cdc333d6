#include "components/delete_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/theme.h"

namespace korvanto {

DeleteDialog::DeleteDialog(const QString& noun, const QString& article, QWidget* parent)
    : CustomDialog(QStringLiteral("deleteDialog"), parent) {
  setWindowTitle(noun + QStringLiteral(" löschen"));
  setHeading(noun + QStringLiteral(" wirklich löschen?"));

  auto* text = new QLabel(article + QStringLiteral(" ") + noun +
                              QStringLiteral(" wird gelöscht. Diese Aktion kann nicht mehr "
                                             "Rückgängig gemacht werden!"),
                          this);
  text->setObjectName(QStringLiteral("deleteDialog.text"));
  setKind(text, "muted");
  text->setWordWrap(true);
  text->setMinimumWidth(360);

  auto* confirm = makeActionButton(
      QStringLiteral("deleteDialog.confirm"),
      {.text = QStringLiteral("Löschen"), .saveIcon = false, .kind = "danger"},
      [this] { accept(); }, this);
  auto* cancel = makeActionButton(
      QStringLiteral("deleteDialog.cancel"),
      {.text = QStringLiteral("Abbrechen"), .saveIcon = false, .kind = "secondary"},
      [this] { reject(); }, this);
  // Enter confirms, Escape cancels (QDialog's own keys).
  confirm->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(20);
  buttons->addWidget(confirm);
  buttons->addWidget(cancel);
  buttons->addStretch(1);

  content()->addWidget(text);
  content()->addSpacing(30);
  content()->addLayout(buttons);
}

DeleteDialog* showDeleteDialog(QWidget* parent, const QString& noun, const QString& article,
                               std::function<void(bool)> done) {
  auto* dialog = new DeleteDialog(noun, article, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, dialog, [fn = std::move(done)](int result) {
    if (fn) fn(result == QDialog::Accepted);
  });
  dialog->open();
  return dialog;
}

}  // namespace korvanto
