#pragma once
// The message bar: a short report floating at the bottom of a window, title over
// text, with a coloured mark at its left edge (error colour for failures, the shop's
// second colour for notices, green with a check for done work). It slides away after 5 s (failures: 15 s), on a click or
// when swiped up or down; a failure also when the page that raised it is hidden or gone. One bar per window at a time; further messages wait in line
// and follow one another, and a message equal to the one shown or last waiting only
// restarts that one's time.
#include <QFrame>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QPropertyAnimation;

namespace korvanto {

class UiTimerHandle;

// An info bar titled like a finished action ("Gespeichert", "Exportiert", ...) shows as
// success as well.
enum class MessageKind { info, error, success };

// A button on the bar ("Ordner öffnen"); pressing it runs `run` and takes the bar away.
struct MessageAction {
  QString label;
  std::function<void()> run;
};

class MessageBar : public QFrame {
 public:
  // Shows the message in host's window, or queues it behind the bar shown there.
  // objectNames "messageBar", "messageBar.title", "messageBar.text". Returns the bar
  // when it shows at once; nullptr when queued, or when host is not shown yet (the
  // bar then goes up from the event loop).
  static MessageBar* show(QWidget* host, const QString& title, const QString& text,
                          MessageKind kind = MessageKind::info);
  // The same with a button (objectName "messageBar.action").
  static MessageBar* show(QWidget* host, const QString& title, const QString& text,
                          MessageKind kind, MessageAction action);
  // The same with two buttons (the second "messageBar.action2", left of the first).
  static MessageBar* show(QWidget* host, const QString& title, const QString& text,
                          MessageKind kind, MessageAction action, MessageAction second);
  // A document written to disk: "Gespeichert unter <Pfad>" with "Öffnen" and "Ordner
  // öffnen". openUrl opens addresses (the desktop's handler when empty); a file that
  // cannot be opened is reported on a bar of its own.
  static MessageBar* showSavedFile(QWidget* host, const QString& title, const QString& path,
                                   std::function<bool(const QUrl&)> openUrl = {});
  // The same for files written together (an export of several files): the text says
  // where they are, "Öffnen" opens each file, "Ordner öffnen" the first one's folder.
  static MessageBar* showSavedFiles(QWidget* host, const QString& title, const QString& text,
                                    const QStringList& paths,
                                    std::function<bool(const QUrl&)> openUrl = {});
  // "PDF erstellt" for a document a state names (`now`) that the state before did not
  // (`before`): what every screen that writes documents shows once per written file.
  static void showNewDocument(QWidget* host, const std::optional<std::string>& before,
                              const std::optional<std::string>& now);
  // The bar shown in host's window, if any (not one sliding away).
  static MessageBar* shownIn(QWidget* host);
  // Messages waiting behind it.
  static int queuedIn(QWidget* host);
  static std::chrono::milliseconds displayTime(MessageKind kind);
  // Takes the failures of host's window away, shown and waiting (a failed attempt that
  // has since succeeded).
  static void dismissErrors(QWidget* host);

  ~MessageBar() override;

  QString title() const;
  QString text() const;
  MessageKind kind() const { return kind_; }
  // Slides the bar away; the next waiting message follows.
  void dismiss();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit MessageBar(QWidget* window);
  void present(const QString& title, const QString& text, MessageKind kind,
               const MessageAction& action, const MessageAction& second, QWidget* host);
  void restartTime();
  QRect targetGeometry() const;

  QLabel* mark_;
  QLabel* title_;
  QLabel* text_;
  QString raw_;  // the text as given, before it was made readable
  QPushButton* action_;
  QPushButton* action2_;
  QPointer<QWidget> host_;  // a failure's page: the bar leaves when it goes
  std::function<void()> run_;
  std::function<void()> run2_;
  std::unique_ptr<UiTimerHandle> timer_;
  QPropertyAnimation* slide_;
  MessageKind kind_ = MessageKind::info;
  bool leaving_ = false;
  int pressY_ = -1;
  int dragged_ = 0;
};

}  // namespace korvanto
