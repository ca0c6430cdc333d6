#pragma once
// Empties a layout whose widgets are made afresh (cards, chips, rows): each widget is
// hidden at once and deleted when the event loop comes round. Hidden first: out of its
// layout but not yet deleted, it would stay where it was, a stray box over the new ones.
#include <QLayout>
#include <QWidget>

namespace korvanto {

inline void clearLayoutWidgets(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    } else if (QLayout* inner = item->layout()) {
      clearLayoutWidgets(inner);
    }
    delete item;
  }
}

}  // namespace korvanto
