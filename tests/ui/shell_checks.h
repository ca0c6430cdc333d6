#pragma once
// What the shell looks like after a way through pages and widths: nothing in the window
// scrolling sideways or cut off at the right, what holds a window wide, and the side bar
// whole. Shared by the tests that walk the pages of the real window.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QWidget>
#include <string>

#include "features/home/screens/home_frame.h"
#include "features/home/screens/home_screen.h"

namespace korvanto::test {

// Nothing in the window scrolls sideways and nothing holds it wider than it is; with
// tablesMay, a table may scroll sideways inside its own area.
inline std::string windowSidewaysScrolling(QWidget* window, bool tablesMay = false) {
  std::string out;
  for (auto* area : window->findChildren<QAbstractScrollArea*>())
    if (area->isVisible() && !(tablesMay && qobject_cast<QTableView*>(area)) &&
        area->horizontalScrollBar()->isVisible() &&
        area->horizontalScrollBar()->maximum() > 0)
      out += area->objectName().toStdString() + " scrolls sideways\n";
  for (auto* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->isWindow() || !qobject_cast<QAbstractButton*>(w)) continue;
    // A button inside something that scrolls may lie outside the visible part.
    bool scrolled = false;
    for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
      if (qobject_cast<QAbstractScrollArea*>(p)) scrolled = true;
    if (scrolled) continue;
    const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    if (r.right() > window->width() || r.left() < 0)
      out += w->objectName().toStdString() + " is cut off at the right\n";
  }
  return out;
}

// What holds a window wide: from the window down, the widest visible child each time.
inline std::string windowWidestChain(QWidget* w) {
  std::string out;
  while (w) {
    const int wanted = std::max(w->minimumWidth(), w->minimumSizeHint().width());
    out += (w->objectName().isEmpty() ? w->metaObject()->className()
                                      : w->objectName().toStdString()) +
           " " + std::to_string(wanted) + " > ";
    QWidget* widest = nullptr;
    int most = -1;
    for (QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!c->isVisible() || c->isWindow()) continue;
      const int m = std::max(c->minimumWidth(), c->minimumSizeHint().width());
      if (m > most) {
        most = m;
        widest = c;
      }
    }
    w = widest;
  }
  return out;
}

// The side bar as it should be after any way through the widths: all of it, one column,
// every entry answering a click.
inline std::string sideBarFaults(HomeScreen* home) {
  std::string out;
  HomeSideBar* bar = home->sideBar();
  if (!bar->isVisible()) return "no side bar";
  if (bar->width() != HomeSideBar::kExtendedWidth) out += "width " + std::to_string(bar->width()) + "\n";
  for (const char* name : {"home.logo", "home.storeNumber"}) {
    auto* w = bar->findChild<QWidget*>(QString::fromLatin1(name));
    if (!w || !w->isVisible()) out += std::string(name) + " missing\n";
  }
  // The entries stand one under the other, each as wide as the bar and not covered.
  int y = -1;
  for (const char* entry : {"dashboard", "customers", "jobs", "invoices", "inventory", "settings"}) {
    auto* item = bar->findChild<QWidget*>(QStringLiteral("home.nav.") + QString::fromLatin1(entry));
    if (!item || !item->isVisible()) {
      out += std::string(entry) + " missing\n";
      continue;
    }
    const QRect r = item->geometry();
    if (r.top() < y || (y >= 0 && r.top() > y + 60) || r.width() != bar->width())
      out += std::string(entry) + " out of its place (" + std::to_string(r.x()) + "," +
             std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
             std::to_string(r.height()) + " after " + std::to_string(y) + ", bar " +
             std::to_string(bar->width()) + "x" + std::to_string(bar->height()) + ")\n";
    y = r.bottom();
    if (bar->childAt(r.center()) != item && !item->isAncestorOf(bar->childAt(r.center())))
      out += std::string(entry) + " covered\n";
  }
  return out;
}

}  // namespace korvanto::test
