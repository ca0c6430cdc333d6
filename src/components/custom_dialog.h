#pragma once
// The dialog frame of the program: a card on the theme's surface with a close icon at
// its top right, content that scrolls when the window is too low, at most 800 wide (and
// 32 narrower than the window) and 80 % of the window high; while open it keeps its size
// and place, growing downwards only when its content no longer fits (a validation message);
// when its window is resized or moved it fits that window anew, centred over it. While it
// is open its window lies under a dim veil; a click
// beside the dialog, the close icon and Escape close it without a value (rejected).
//
// Opened with open() like any QDialog; the answer comes through finished().
#include <QDialog>
#include <QPointer>
#include <QSize>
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

  // Open dialogs, the topmost last (tests, the screen tool).
  static QList<CustomDialog*> openDialogs();

 protected:
  void setVisible(bool visible) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  friend class DialogBarrier;
  void fitToWindow();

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
