#pragma once
// The message bar: a short report floating at the bottom of a window, title over
// text, with a coloured mark at its left edge (error colour for failures, the shop's
// second colour otherwise). It hides itself after 5 s (failures: 15 s) or on a click.
// One bar per window: a new message replaces the one shown.
#include <QFrame>
#include <chrono>

class QLabel;
class QPropertyAnimation;
class QTimer;

namespace korvanto {

enum class MessageKind { info, error };

class MessageBar : public QFrame {
 public:
  // Shows the message in host's window; objectNames "messageBar", "messageBar.title",
  // "messageBar.text". For a host not shown yet the bar goes up from the event loop
  // (and nullptr is returned).
  static MessageBar* show(QWidget* host, const QString& title, const QString& text,
                          MessageKind kind = MessageKind::info);
  // The bar shown in host's window, if any.
  static MessageBar* shownIn(QWidget* host);
  static std::chrono::milliseconds displayTime(MessageKind kind);

  QString title() const;
  QString text() const;
  MessageKind kind() const { return kind_; }
  void dismiss();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit MessageBar(QWidget* window);
  void present(const QString& title, const QString& text, MessageKind kind);
  QRect targetGeometry() const;

  QLabel* title_;
  QLabel* text_;
  QTimer* timer_;
  QPropertyAnimation* slide_;
  MessageKind kind_ = MessageKind::info;
  bool leaving_ = false;
};

}  // namespace korvanto
