#include "components/delete_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/theme.h"

namespace korvanto {

DeleteDialog::DeleteDialog(const QString& noun, const QString& article, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("deleteDialog"));
  setWindowTitle(noun + QStringLiteral(" löschen"));
  setMaximumWidth(800);

  auto* heading = new QLabel(noun + QStringLiteral(" wirklich löschen?"), this);
  heading->setObjectName(QStringLiteral("deleteDialog.heading"));
  setKind(heading, "heading");
  auto* close = makeIconButton(
      QStringLiteral("deleteDialog.close"), Icon::close, QStringLiteral("Schließen"),
      [this] { reject(); }, "flat", this);
  close->setFocusPolicy(Qt::NoFocus);
  auto* top = new QHBoxLayout;
  top->addWidget(heading, 1);
  top->addWidget(close, 0, Qt::AlignTop);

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
      {.text = QStringLiteral("Abbrechen"), .saveIcon = false}, [this] { reject(); }, this);
  // Enter confirms, Escape cancels (QDialog's own keys).
  confirm->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(20);
  buttons->addWidget(confirm);
  buttons->addWidget(cancel);
  buttons->addStretch(1);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 16, 24);
  column->setSpacing(10);
  column->addLayout(top);
  column->addWidget(text);
  column->addSpacing(30);
  column->addLayout(buttons);
  column->setSizeConstraint(QLayout::SetFixedSize);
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
