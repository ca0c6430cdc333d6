#pragma once
// The dialog frame of the program: a card on the theme's surface with a close icon at
// its top right, content that scrolls when the window is too low, at most 800 wide (and
// 32 narrower than the window) and 80 % of the window high; while open it keeps its size
// and place, growing downwards only when its content no longer fits (a validation message);
// when its window is resized or moved it fits that window anew, centred over it. While it
// is open its window lies under a dim veil; a click
// beside the dialog, the close icon and Escape close it without a value (rejected). A
// form dialog (guardInputs, guardValue) whose inputs were changed asks "Eingaben
// verwerfen?" first.
//
// Opened with open() like any QDialog; the answer comes through finished().
#include <QDialog>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace korvanto {

// The largest a dialog body may be in widget's window (the program's window under any
// dialogs widget lies in): 800 wide but 32 narrower than the window, 80 % of the
// window's height high.
QSize dialogConstraints(const QWidget* widget);

// What the user does with keyboard, mouse or pen; a form's own renders send none.
bool isUserInput(const QEvent* event);
// The values of the inputs of a form (a dialog, a page) in root's window, one entry per
// input (a compound input such as a spin box or a calendar counts once): compared before
// and after, they tell whether anything was typed, ticked, picked or added.
QStringList formInputValues(const QWidget* root);

class CustomDialog : public QDialog {
 public:
  // objectNames: name, name + ".close", name + ".heading"
  CustomDialog(const QString& name, QWidget* parent);
  ~CustomDialog() override;

  // A heading in the heading style left of the close icon; "" for none.
  void setHeading(const QString& heading);
  QLabel* heading() const { return heading_; }
  // The column under the heading: the dialog's content goes here.
  QVBoxLayout* content() const { return content_; }
  QToolButton* closeButton() const { return close_; }

  QSize sizeHint() const override;

  // Grows the dialog to its content once the event loop has run (its body changed and
  // no longer fits); an open dialog never moves to a new centre, and never shrinks unless
  // shrinkWithContent() was asked for.
  void refitLater();
  // A dialog whose content can get much shorter while open (a part of the form hidden)
  // gives up the empty rest at its bottom; its top and width stay.
  void shrinkWithContent() { shrinks_ = true; }
  // Fits the dialog to its window again after the window was resized or moved: as wide
  // as its content asks within the window, centred over it.
  void followWindow();
  // Gives widget the least width min(most, room - margin), the room being the width a
  // dialog may take in its window; kept up when the window is resized.
  void setLeastWidthInRoom(QWidget* widget, int most, int margin);

  // A form dialog: Escape, the close icon and a click beside it ask "Eingaben
  // verwerfen?" (objectNames discardDialog, discardDialog.discard, discardDialog.keep)
  // while what it holds differs from what it held before the user's first act in it;
  // its own buttons close it as they always do. guardInputs() compares every input of
  // the dialog (text, choices, switches, dates, spin boxes, tables and any widget with a
  // "formValue" property); guardValue(value) compares value() as well, what the dialog's
  // confirm hands on that its inputs do not show (a chosen record, a picked date, rows).
  void guardInputs();
  template <class F>
  void guardValue(F value) {
    using Value = std::decay_t<decltype(value())>;
    values_.push_back([value]() -> std::function<bool()> {
      return [value, before = Value(value())] { return !(value() == before); };
    });
    guarded_ = true;
  }
  // True when a guarded dialog holds changes its user made.
  bool inputsChanged() const;
  // Escape, the close icon, a click beside: closes without a value, asking first while
  // inputsChanged().
  void dismiss();

  // Open dialogs, the topmost last (tests, the screen tool).
  static QList<CustomDialog*> openDialogs();

 protected:
  void setVisible(bool visible) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  friend class DialogBarrier;
  void fitToWindow();
  // The user acts in the dialog: what it holds now is what "unchanged" means.
  void noteInput();
  QStringList inputSnapshot() const;
  bool asksBeforeClosing() const { return guarded_ && (asking_ || inputsChanged()); }

  bool guarded_ = false;
  bool watchInputs_ = false;
  bool asking_ = false;
  std::optional<QStringList> baseline_;
  std::vector<std::function<std::function<bool()>()>> values_;
  std::vector<std::function<bool()>> valueChanged_;

  QScrollArea* scroll_;
  QWidget* body_;
  QVBoxLayout* content_;
  QLabel* heading_;
  QToolButton* close_;
  QPointer<QWidget> veil_;
  bool refitting_ = false;
  bool shrinks_ = false;
  QObject* windowWatcher_ = nullptr;
  struct RoomWidth {
    QPointer<QWidget> widget;
    int most;
    int margin;
  };
  std::vector<RoomWidth> roomWidths_;
  void applyRoomWidths();
};

}  // namespace korvanto
