#include "dialog_fit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QWidget>

namespace korvanto::screens {
namespace {

// The scroll area whose viewport w is; nullptr for any other widget.
QAbstractScrollArea* scrollAreaOf(QWidget* w) {
  auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget());
  return area && area->viewport() == w ? area : nullptr;
}

// Brings r into [low, high] when it fits there: what a scroll bar can bring into view.
void scrollInto(int& start, int length, int low, int high) {
  if (length > high - low + 1) return;
  if (start < low) start = low;
  if (start + length - 1 > high) start = high - length + 1;
}

// The part of w that can be seen in dialog: cut by every frame above it, except where a
// scroll area above it can scroll it into view (the close cross scrolls with the body).
QRect reachable(QWidget* w, QWidget* dialog) {
  QRect r = w->rect();
  for (QWidget* child = w; child != dialog; child = child->parentWidget()) {
    QWidget* p = child->parentWidget();
    if (!p) return {};
    r.translate(child->pos());
    const QRect frame = p->rect();
    if (auto* area = scrollAreaOf(p)) {
      int x = r.x(), y = r.y();
      if (area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        scrollInto(x, r.width(), frame.left(), frame.right());
      if (area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        scrollInto(y, r.height(), frame.top(), frame.bottom());
      r.moveTo(x, y);
    }
    r &= frame;
    if (r.isEmpty()) return {};
  }
  return r;
}

}  // namespace

QString dialogFitProblems(QWidget* dialog, QSize window) {
  QString out;
  if (!dialog) return out;
  const QString name = dialog->objectName();
  if (dialog->width() > window.width() || dialog->height() > window.height())
    out += QStringLiteral("%1: %2×%3 im Fenster %4×%5\n")
               .arg(name)
               .arg(dialog->width())
               .arg(dialog->height())
               .arg(window.width())
               .arg(window.height());
  for (auto* button : dialog->findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(dialog) || button->window() != dialog) continue;
    const QString what =
        button->objectName().isEmpty() ? button->text() : button->objectName();
    if (reachable(button, dialog).size() != button->size())
      out += QStringLiteral("%1: %2 abgeschnitten\n").arg(name, what);
  }
  return out;
}

}  // namespace korvanto::screens
