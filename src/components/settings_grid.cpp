/*
 * Builds a grid of clickable cards from a list of tile records. The grid's constructor moves each
 * record into a card of its own, and the card keeps it for as long as it lives, because the
 * record's callbacks run only on a click or key press. Mouse and keyboard both end in the same
 * activation step. The column count comes from the window's width, not the grid's own, so the
 * layout is invalidated on each resize.
 */
#include "components/settings_grid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "components/masonry_layout.h"
#include "components/theme.h"
#include "core/utils/colors.h"

namespace korvanto {
namespace {

class SettingsTileCard : public QFrame {
 public:
  SettingsTileCard(const QString& objectName, SettingsGridTile tile, QWidget* parent)
      : QFrame(parent), tile_(std::move(tile)) {
    setObjectName(objectName);
    setKind(this, "card");
    setAttribute(Qt::WA_StyledBackground);
    setMinimumHeight(110);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tile_.title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 14, 18, 14);
    row->setSpacing(14);
    auto* icon = new QLabel(this);
    icon->setPixmap(makeIcon(tile_.icon, currentTheme().accent).pixmap(28, 28));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* title = new QLabel(tile_.title, this);
    title->setObjectName(objectName + QStringLiteral(".title"));
    title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 18px;"));
    title->setWordWrap(true);
    auto* description = new QLabel(tile_.description, this);
    setKind(description, "muted");
    description->setWordWrap(true);
    // Equal stretches above and below keep the text centred vertically when the card is taller
    // than its text.
    column->addStretch(1);
    column->addWidget(title);
    column->addWidget(description);
    column->addStretch(1);
    row->addLayout(column, 1);
  }

 protected:
  // Acts on release, and only inside the card, so dragging off before letting go cancels the
  // click.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
      activate();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Space)
      activate();
    else
      QFrame::keyPressEvent(event);
  }

 private:
  // Selects before opening, so the page comes up on top of the chosen entry. Either callback may
  // be empty, and calling an empty std::function would throw.
  void activate() {
    if (tile_.onSelect) tile_.onSelect();
    if (tile_.openScreen) tile_.openScreen();
  }

  SettingsGridTile tile_;
};

}  // namespace

SettingsGrid::SettingsGrid(const QString& objectName, std::vector<SettingsGridTile> tiles,
                           QWidget* parent)
    : QWidget(parent), grid_(new MasonryLayout(this)) {
  setObjectName(objectName);
  grid_->setSpacings(10, 10);
  // The window's width decides, as everywhere in the settings.
  grid_->setColumns([this](int) { return getGridWidth(window()->width()); });
  // The index makes names unique: for "home", the first card is "home.tile0" and its title
  // "home.tile0.title".
  for (int i = 0; i < static_cast<int>(tiles.size()); ++i)
    grid_->addWidget(new SettingsTileCard(objectName + QStringLiteral(".tile") + QString::number(i),
                                          std::move(tiles[i]), this));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

int SettingsGrid::columns() const {
  return grid_->columnsFor(width());
}

void SettingsGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  grid_->invalidate();
}

}  // namespace korvanto
