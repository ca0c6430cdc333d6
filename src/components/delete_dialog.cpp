#include "components/delete_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/theme.h"

namespace korvanto {

DeleteDialog::DeleteDialog(const QString& noun, const QString& article, QWidget* parent,
                           const DeleteUses& uses)
    : CustomDialog(QStringLiteral("deleteDialog"), parent) {
  setWindowTitle(noun + QStringLiteral(" löschen"));
  setHeading(noun + QStringLiteral(" wirklich löschen?"));

  // The article opens the sentence: "Der Kunde wird gelöscht."
  const QString subject = article.left(1).toUpper() + article.mid(1) + QStringLiteral(" ") + noun;
  auto* text = new QLabel(subject + QStringLiteral(" wird gelöscht. Diese Aktion kann nicht mehr "
                                                   "rückgängig gemacht werden!"),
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
  if (!uses.lines.isEmpty()) {
    content()->addSpacing(12);
    auto* heading = new QLabel(subject + QStringLiteral(" wird noch verwendet:"), this);
    heading->setObjectName(QStringLiteral("deleteDialog.uses"));
    heading->setWordWrap(true);
    content()->addWidget(heading);
    for (int i = 0; i < uses.lines.size(); ++i) {
      auto* line = new QLabel(QStringLiteral("• ") + uses.lines[i], this);
      line->setObjectName(QStringLiteral("deleteDialog.use%1").arg(i));
      line->setTextFormat(Qt::PlainText);
      line->setWordWrap(true);
      content()->addWidget(line);
    }
    if (!uses.consequence.isEmpty()) {
      auto* consequence = new QLabel(uses.consequence, this);
      consequence->setObjectName(QStringLiteral("deleteDialog.consequence"));
      setKind(consequence, "muted");
      consequence->setWordWrap(true);
      content()->addSpacing(8);
      content()->addWidget(consequence);
    }
  }
  content()->addSpacing(30);
  content()->addLayout(buttons);
}

DeleteDialog* showDeleteDialog(QWidget* parent, const QString& noun, const QString& article,
                               std::function<void(bool)> done, const DeleteUses& uses) {
  auto* dialog = new DeleteDialog(noun, article, parent, uses);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, dialog, [fn = std::move(done)](int result) {
    if (fn) fn(result == QDialog::Accepted);
  });
  dialog->open();
  return dialog;
}

}  // namespace korvanto
