#include "components/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace korvanto {
namespace {

bool wheelGuarded(QWidget* w) {
  if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w)) return true;
  // A scroll bar is the page's own scrolling.
  return qobject_cast<QAbstractSlider*>(w) && !qobject_cast<QScrollBar*>(w);
}

bool focusedWithin(QWidget* control) {
  if (control->hasFocus()) return true;
  QWidget* focus = QApplication::focusWidget();
  return focus && control->isAncestorOf(focus);
}

class WheelGuard : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type != QEvent::Wheel && type != QEvent::Polish) || !watched->isWidgetType())
      return false;
    auto* control = static_cast<QWidget*>(watched);
    if (!wheelGuarded(control)) return false;
    if (type == QEvent::Polish) {
      // The toolkit hands the focus to a control the wheel turns over when its policy
      // takes the wheel; a click or Tab still does.
      if (control->focusPolicy() == Qt::WheelFocus) control->setFocusPolicy(Qt::StrongFocus);
      return false;
    }
    if (focusedWithin(control)) return false;
    // The scroll area around the control scrolls as if the wheel had turned over it.
    for (QWidget* up = control->parentWidget(); up; up = up->parentWidget()) {
      auto* area = qobject_cast<QAbstractScrollArea*>(up);
      if (!area || !area->viewport()) continue;
      const auto* wheel = static_cast<QWheelEvent*>(event);
      const QPointF at = area->viewport()->mapFromGlobal(wheel->globalPosition());
      QWheelEvent forwarded(at, wheel->globalPosition(), wheel->pixelDelta(),
                            wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                            wheel->phase(), wheel->inverted(), Qt::MouseEventNotSynthesized,
                            wheel->pointingDevice());
      QCoreApplication::sendEvent(area->viewport(), &forwarded);
      break;
    }
    event->accept();
    return true;  // the control's value stays
  }
};

}  // namespace

void installWheelGuard(QApplication& app) {
  static QPointer<WheelGuard> installed;
  if (installed && installed->parent() == &app) return;
  installed = new WheelGuard(&app);
  app.installEventFilter(installed);
}

}  // namespace korvanto
