#include "components/back_shortcut.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

namespace korvanto {

namespace {

// Escape while a popup is open is the popup's. Qt 6.4's combo box list hides itself
// while the key is still being matched against shortcuts and leaves it unclaimed, so
// the window's Escape shortcut would fire as well; claiming the key here first lets the
// popup close on the key press that follows and nothing else.
class PopupKeepsEscape : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride || !QApplication::activePopupWidget())
      return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape) return false;
    event->accept();
    return true;
  }
};

void keepEscapeForPopups() {
  static QPointer<PopupKeepsEscape> filter;
  if (filter || !qApp) return;
  filter = new PopupKeepsEscape(qApp);
  qApp->installEventFilter(filter);
}

}  // namespace

void addBackShortcuts(QWidget* owner, std::initializer_list<QKeySequence> keys,
                      Qt::ShortcutContext context, std::function<void()> back) {
  keepEscapeForPopups();
  for (const QKeySequence& key : keys) {
    auto* shortcut = new QShortcut(key, owner);
    shortcut->setContext(context);
    QObject::connect(shortcut, &QShortcut::activated, owner, back);
  }
}

}  // namespace korvanto
