#pragma once
// A front end (kiosk, signature pad, television) alone on a screen, full screen. With
// one screen the program's window steps aside while it runs and comes back after, where
// it stood.
// Escape closes it like the window's close. A window that refuses closing turns every
// way of closing it (the window's close, Alt+F4, Escape) into `closeAsked`; only
// leave() closes it then. It is deleted with
// the program's window it came from.
//
// objectNames: frontEndWindow; the chooser frontEndScreen, frontEndScreen.<n>
#include <QWidget>
#include <QPointer>
#include <functional>

class QScreen;

namespace korvanto {

struct FrontEndWindowOptions {
  bool refuseClose = false;
  std::function<void()> closeAsked;  // refused closing: the front end decides (PIN card)
  QString title = QStringLiteral("Korvanto");
};

class FrontEndWindow : public QWidget {
 public:
  // content becomes the window's; mainWindow may be null.
  FrontEndWindow(QWidget* content, QScreen* screen, QWidget* mainWindow,
                 FrontEndWindowOptions options = {});
  ~FrontEndWindow() override;

  // Closes for good (the PIN was given, the television's back arrow); the window is
  // deleted and the program's window shown again.
  void leave();
  bool hidesMainWindow() const { return hidMain_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  FrontEndWindowOptions options_;
  QPointer<QWidget> main_;
  bool hidMain_ = false;
  QPoint mainFrame_;  // where the program's window stood, frame included
};

// Calls chosen with the screen to show a front end on: the only one at once, else the
// one picked in "<what>: Bildschirm wählen" (nothing when the question is dismissed).
void chooseFrontEndScreen(QWidget* from, const QString& what, std::function<void(QScreen*)> chosen);

}  // namespace korvanto
