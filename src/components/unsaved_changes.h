#pragma once
// Leaving a form that holds changes not stored: the question "Änderungen speichern?"
// with "Speichern", "Verwerfen" and "Abbrechen", and the guard that lets a page hold
// its window open until the question is answered (or a running save is done).
#include <QObject>
#include <functional>

#include "components/custom_dialog.h"

namespace korvanto {

enum class UnsavedChoice { save, discard, cancel };

// objectNames: unsavedDialog, unsavedDialog.text, unsavedDialog.save,
// unsavedDialog.discard, unsavedDialog.cancel, unsavedDialog.close
class UnsavedDialog : public CustomDialog {
 public:
  // what: the thing the form edits, with its article ("den Auftrag").
  UnsavedDialog(const QString& what, QWidget* parent = nullptr);
};

// Opens the question with open() and calls done once; every way of closing it other
// than the two buttons (Escape, the close icon, a click beside it) is cancel.
UnsavedDialog* showUnsavedDialog(QWidget* parent, const QString& what,
                                 std::function<void(UnsavedChoice)> done);

// A page's say on its window closing. ask(proceed) answers true when nothing would be
// lost; otherwise it takes over (asks, or waits for a save) and calls proceed once the
// window may close, and the close is held back. The guard lives as long as the page and
// watches whichever window the page is in.
class CloseGuard : public QObject {
 public:
  using Ask = std::function<bool(std::function<void()> proceed)>;
  CloseGuard(QWidget* page, Ask ask);
  ~CloseGuard() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Ask ask_;
  bool passing_ = false;  // the close asked for by proceed
};

}  // namespace korvanto
