#include "dialog_fit.h"

#include <QAbstractButton>
#include <QWidget>

namespace korvanto::screens {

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
    // Seen through every frame above it: a body wider than its scroll area cuts it off.
    QRect shown(button->mapTo(dialog, QPoint(0, 0)), button->size());
    for (QWidget* p = button->parentWidget(); p && p != dialog; p = p->parentWidget())
      shown &= QRect(p->mapTo(dialog, QPoint(0, 0)), p->size());
    shown &= dialog->rect();
    if (shown.width() < button->width())
      out += QStringLiteral("%1: %2 abgeschnitten\n")
                 .arg(name, button->objectName().isEmpty() ? button->text()
                                                           : button->objectName());
  }
  return out;
}

}  // namespace korvanto::screens
