/*
 * Lays out one horizontal row: at most one leading button, then the title, then the actions. The
 * constructor decides which leading button exists, and onBack wins when both callbacks are given.
 * Later calls change the title, add widgets or spacing, or toggle the menu button.
 */
#include "components/page_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMargins>
#include <QToolButton>

#include "components/back_shortcut.h"
#include "components/buttons.h"
#include "components/elided_label.h"
#include "components/theme.h"
#include "components/unsaved_changes.h"

namespace korvanto {

PageHeader::PageHeader(PageHeaderOptions options, QWidget* parent)
    : QWidget(parent), row_(new QHBoxLayout(this)), title_(new ElidedLabel(options.title, this)) {
  setObjectName(options.name + QStringLiteral(".header"));
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(space::m);
  if (options.onBack) {
    // Escape is "back" as the arrow is, as on pushed pages; a dialog, prompt or open
    // suggestion list over the page takes it first.
    auto back = [this, onBack = std::move(options.onBack)] { LeaveGuard::back(this, onBack); };
    // Escape and the arrow run the same callback, so both leave through LeaveGuard::back.
    addBackShortcuts(this, {QKeySequence(Qt::Key_Escape)}, Qt::WindowShortcut, back);
    row_->addWidget(makeIconButton(options.name + QStringLiteral(".back"), Icon::back,
                                   QStringLiteral("Zurück"), back, "flat", this));
  } else if (options.onMenu) {
    // menu_ stays null in a header with a back arrow or without onMenu, so callers of menuButton()
    // must expect null.
    menu_ = makeIconButton(options.name + QStringLiteral(".menu"), Icon::menu,
                           QStringLiteral("Menü"), std::move(options.onMenu), "flat", this);
    menu_->setVisible(options.menuShown);
    row_->addWidget(menu_);
  }
  title_->setObjectName(options.titleName.isEmpty() ? options.name + QStringLiteral(".title")
                                                    : options.titleName);
  setKind(title_, "heading");
  // A long title gives way before the actions do, ending in "…".
  title_->setMinimumWidth(space::xxl * 2);
  // The title is given stretch 1 and takes the spare width, which pushes actions to the right end.
  row_->addWidget(title_, 1);
}

void PageHeader::setTitle(const QString& title) {
  title_->setFullText(title);
}

void PageHeader::addAction(QWidget* action) {
  action->setParent(this);
  row_->addWidget(action);
}

void PageHeader::insertAction(QWidget* action, QWidget* before) {
  action->setParent(this);
  // indexOf gives -1 for a widget that is not in the row, and the action then goes to the end.
  const int at = row_->indexOf(before);
  row_->insertWidget(at < 0 ? row_->count() : at, action);
}

void PageHeader::addActionSpacing(int space) {
  row_->addSpacing(space);
}

void PageHeader::setMenuShown(bool shown) {
  if (menu_) menu_->setVisible(shown);
}

QMargins pageMargins(bool narrow) {
  return narrow ? QMargins(space::l, space::l, space::l, space::l)
                : QMargins(space::xl, space::l, space::xl, space::xl);
}

}  // namespace korvanto
