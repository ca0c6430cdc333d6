#pragma once
// Keys that are a page's back action (Escape, Alt+Left).
#include <QKeySequence>
#include <functional>
#include <initializer_list>

class QWidget;

namespace korvanto {

// Escape pressed in an open popup over the page (a combo box's list, a menu) only closes
// the popup.
void addBackShortcuts(QWidget* owner, std::initializer_list<QKeySequence> keys,
                      Qt::ShortcutContext context, std::function<void()> back);

}  // namespace korvanto
