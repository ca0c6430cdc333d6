/*
 * Builds a row of tool buttons from a fixed table and keeps one of them, or none, marked. A click
 * runs through select, which marks the tab and then reports its menu entry to the callback;
 * setSelected marks from outside and reports nothing, so following the shown page does not come
 * back as a new choice. Both rely on refresh, which restyles the whole row from selected_.
 */
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVariantAnimation>

#include "components/icons.h"
#include "components/theme.h"
#include "features/home/blocs/home_bloc.h"
#include "features/home/screens/home_frame.h"

namespace korvanto {
namespace {

struct HomeTabSpec {
  const char* name;
  Icon icon;
  const char* label;
};

// Tab i selects the menu entry at position i.
constexpr HomeTabSpec kHomeTabs[] = {
    {"dashboard", Icon::dashboard, "Dashboard"},
    {"customers", Icon::person, "Kunden"},
    {"jobs", Icon::sheets, "Aufträge"},
    {"invoices", Icon::receipt, "Rechnungen"},
};

}  // namespace

HomeBottomBar::HomeBottomBar(std::function<void(HomeStatus)> onSelect, QWidget* parent)
    : QFrame(parent), onSelect_(std::move(onSelect)) {
  setObjectName(QStringLiteral("home.bottomBar"));
  setAttribute(Qt::WA_StyledBackground);
  setKind(this, "card");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 4, 6, 4);
  row->setSpacing(0);
  for (int i = 0; i < static_cast<int>(std::size(kHomeTabs)); ++i) {
    auto* tab = new QToolButton(this);
    tab->setObjectName(QStringLiteral("home.tab.") + QString::fromUtf8(kHomeTabs[i].name));
    tab->setText(QString::fromUtf8(kHomeTabs[i].label));
    tab->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tab->setIconSize(QSize(24, 24));
    tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tab->setCursor(Qt::PointingHandCursor);
    setKind(tab, "flat");
    // The index is captured by value, so the handler keeps this button's position after the loop
    // has moved on.
    connect(tab, &QToolButton::clicked, this, [this, i] { select(i); });
    tabs_.push_back(tab);
    row->addWidget(tab);
  }
  refresh();
}

void HomeBottomBar::select(int tab) {
  selected_ = tab;
  refresh();
  if (onSelect_) onSelect_(homeStatusAt(tab));
}

void HomeBottomBar::setSelected(HomeStatus entry) {
  int tab = -1;
  // Only positions that have a button are searched; without a match tab stays -1, and refresh then
  // mutes the whole row.
  for (int i = 0; i < static_cast<int>(tabs_.size()); ++i)
    if (homeStatusAt(i) == entry) tab = i;
  if (tab == selected_) return;
  selected_ = tab;
  refresh();
}

void HomeBottomBar::refresh() {
  const Theme& theme = currentTheme();
  for (int i = 0; i < static_cast<int>(tabs_.size()); ++i) {
    const QColor ink = i == selected_ ? theme.accent : theme.muted;
    // The colour is part of the icon, so a new selection needs new icons as well as new style
    // sheets.
    tabs_[i]->setIcon(makeIcon(kHomeTabs[i].icon, ink));
    tabs_[i]->setStyleSheet(QStringLiteral("color: %1; font-weight: %2;")
                                .arg(ink.name())
                                .arg(i == selected_ ? 700 : 400));
  }
}

}  // namespace korvanto
