#pragma once
// The delete confirmation: "<noun> wirklich löschen?" with "Löschen" and "Abbrechen".
#include <QStringList>
#include <functional>

#include "components/custom_dialog.h"

namespace korvanto {

// What still uses the record, counted ("2 Mitarbeiter", "Auftrag 12"), and what
// becomes of those uses when it goes.
struct DeleteUses {
  QStringList lines;
  QString consequence;
};

class DeleteDialog : public CustomDialog {
 public:
  // article in lower case ("der"), so the sentence starts with it.
  // objectNames: deleteDialog, deleteDialog.heading, deleteDialog.text,
  // deleteDialog.confirm, deleteDialog.cancel, deleteDialog.close; with uses
  // deleteDialog.uses, deleteDialog.use<i>, deleteDialog.consequence
  DeleteDialog(const QString& noun, const QString& article, QWidget* parent = nullptr,
               const DeleteUses& uses = {});
};

// Opens the confirmation with open() over parent's window and calls done once with
// true for "Löschen", false for every other way of closing it (Abbrechen, the close
// icon, Escape, a click beside it). The dialog deletes itself when closed.
DeleteDialog* showDeleteDialog(QWidget* parent, const QString& noun, const QString& article,
                               std::function<void(bool)> done, const DeleteUses& uses = {});

}  // namespace korvanto
