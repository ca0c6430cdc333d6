#pragma once
// Leaving a form that holds changes not stored: the question "Änderungen speichern?"
// with "Speichern", "Verwerfen" and "Abbrechen", and the guard that lets a page hold
// its window open until the question is answered (or a running save is done).
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

#include "components/custom_dialog.h"
#include "core/json.h"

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

// What is made from the stored record once the question is answered.
enum class SaveFirstFor { document, mail };

// A document (print) or a mail is made from the stored record: with changes not yet stored
// the question "Ungespeicherte Änderungen" offers to store them first. done(true) for
// "Speichern"; every other way of closing it is false.
// objectNames: saveFirstDialog, saveFirstDialog.text, saveFirstDialog.save,
// saveFirstDialog.cancel, saveFirstDialog.close
CustomDialog* showSaveFirstDialog(QWidget* parent, const QString& what,
                                  std::function<void(bool save)> done,
                                  SaveFirstFor made = SaveFirstFor::document);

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

// The one rule of the editor pages: what the user typed is not dropped by leaving. A
// page makes one guard; the back arrow and Escape of its title bar (CustomAppBar,
// PageHeader), closing its window and the home's menu ask "Änderungen speichern?"
// while the form holds changes. "Speichern" runs the page's save and the leave goes on
// once the page reports it stored (saved()) or closes itself after the save; any new
// input in the page cancels that wait.
struct LeaveGuardOptions {
  QString what;                // with its article: "diesen Kunden"
  std::function<void()> save;  // as the page's save button
  // What the page's save would write now, as text: the record built from the inputs
  // as they stand (unchecked) and from what the page holds beside them (lines,
  // pictures, ticks, picked colours and dates). The form holds changes while it differs
  // from the same taken when the user first acted in the page, or since its last save.
  // Absent: the values of the page's input widgets are compared instead.
  std::function<QString()> stored;
  // Whether the form holds changes, instead of either comparison.
  std::function<bool()> dirty;
  // True while the form cannot be stored any more (a final record): leaving never asks.
  std::function<bool()> nothingToSave;
};

// A record or values as LeaveGuardOptions::stored gives them; text that is not valid
// UTF-8 is compared as replaced, never refused.
QString storedText(const Json& values);
template <class Record>
QString storedRecord(const Record& record) {
  return storedText(record.toEntity().toJson());
}

class LeaveGuard : public QObject {
 public:
  LeaveGuard(QWidget* page, LeaveGuardOptions options);
  ~LeaveGuard() override;

  bool dirty() const;
  // The page stored its form: what it shows now, and what the render reporting the save
  // puts in after the call, holds nothing unsaved.
  void saved();
  // saved() of the guard of page, if it has one.
  static void savedIn(const QWidget* page);
  // The page sent its save: the back arrow used before the answer waits for it and
  // leaves without a question once the page reports it stored; a failure (failed())
  // keeps the page, with its message, and ends the wait.
  void sent();
  void failed();
  static void sentIn(const QWidget* page);
  static void failedIn(const QWidget* page);
  // The back arrow: then (which takes the page away) runs now, or once answered.
  void leave(std::function<void()> then);
  // A document of the record (print, mail): then runs now when the form holds nothing
  // unsaved; else the save-first question, and then runs once the page reports the save
  // stored. Nothing runs on "Abbrechen" or a save that fails.
  void whenStored(std::function<void()> then, SaveFirstFor made = SaveFirstFor::document);
  // whenStored of the guard of page; then at once without one.
  static void whenStoredIn(const QWidget* page, std::function<void()> then,
                           SaveFirstFor made = SaveFirstFor::document);
  // Leaving from outside (the menu, the window): true when nothing would be lost and
  // the caller goes on; else it asks and proceed runs once the page may go.
  bool allow(std::function<void()> proceed);

  // The guard of the page that holds widget, or null.
  static LeaveGuard* of(const QWidget* widget);
  // back through the guard of widget's page, if it has one.
  static void back(const QWidget* widget, const std::function<void()>& back);
  // For navigation that replaces everything inside scope: true when no shown page in it
  // holds changes; else the first one asks and proceed runs once it may go.
  static bool allowWithin(const QWidget* scope, std::function<void()> proceed);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What "unchanged" is compared with: the page's stored form, else its inputs.
  QStringList snapshot() const;
  // Takes the saved form as "unchanged" once the page's reaction to its save is done.
  void settle();
  void ask(std::function<void()> then, bool fromOutside);
  QWidget* page() const;

  LeaveGuardOptions options_;
  std::optional<QStringList> baseline_;
  bool settling_ = false;  // saved, and the page's reaction not yet taken as the baseline
  // Runs or queues then when no question is needed (nothing unsaved, a save running, a
  // question open); false when the user must be asked.
  bool settledWithoutAsking(std::function<void()>& then);
  bool asking_ = false;
  // A leave that waits for the save asked for; outside_: it runs also when the page
  // goes (the page closes itself after saving).
  std::function<void()> afterSave_;
  bool outside_ = false;
  bool sending_ = false;             // a save sent and not yet answered
  std::function<void()> whenSaved_;  // the back arrow used meanwhile
};

}  // namespace korvanto
