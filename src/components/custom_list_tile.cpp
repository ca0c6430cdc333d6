/*
 * Builds two boxed form rows: a tile with icon, title and an optional trailing widget, and a list
 * of options of which one can carry a check mark. Both place an optional heading and description
 * above the box and take clicks through an event filter on plain widgets, handing them to the
 * caller's callbacks. In the list a click only reports a value; the mark moves when setSelected
 * stores a new one and refresh redraws the lines.
 */
#include "components/custom_list_tile.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "components/theme.h"

namespace korvanto {
namespace {

void listTileAbove(QVBoxLayout* column, QWidget* owner, const QString& heading,
                   const QString& description) {
  if (!heading.isEmpty()) {
    auto* h = new QLabel(heading, owner);
    setKind(h, "subheading");
    column->addWidget(h);
  }
  if (!description.isEmpty()) {
    auto* d = new QLabel(description, owner);
    setKind(d, "muted");
    d->setWordWrap(true);
    column->addWidget(d);
  }
  // Added to the column's own spacing; with both texts empty it falls away too, so the box starts
  // at the very top.
  if (!heading.isEmpty() || !description.isEmpty()) column->addSpacing(5);
}

}  // namespace

CustomListTile::CustomListTile(const QString& objectName, ListTileOptions options,
                               QWidget* trailing, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), row_(new QFrame(this)) {
  setObjectName(objectName);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 10);
  column->setSpacing(5);
  // The constructor's options were moved into options_ in the initializer list, so from here on
  // only the member holds the texts and the callback.
  listTileAbove(column, this, options_.heading, options_.description);
  row_->setObjectName(objectName + QStringLiteral(".row"));
  setKind(row_, "container");
  row_->setAttribute(Qt::WA_StyledBackground);
  // A check box gets 7 px above and below instead of 15. No trailing widget counts as no toggle,
  // as the cast of a null pointer gives null.
  const bool toggle = qobject_cast<QCheckBox*>(trailing) != nullptr;
  auto* line = new QHBoxLayout(row_);
  line->setContentsMargins(25, toggle ? 7 : 15, 15, toggle ? 7 : 15);
  line->setSpacing(20);
  auto* icon = new QLabel(row_);
  icon->setPixmap(makeIcon(options_.icon, currentTheme().accent).pixmap(22, 22));
  line->addWidget(icon);
  auto* title = new QLabel(options_.title, row_);
  title->setObjectName(objectName + QStringLiteral(".title"));
  title->setWordWrap(true);
  title->setStyleSheet(QStringLiteral("font-size: 15px;"));
  line->addWidget(title, 1);
  if (trailing) {
    // The row becomes the parent and so deletes the widget along with itself.
    trailing->setParent(row_);
    line->addWidget(trailing);
  }
  if (options_.onTap) {
    row_->setCursor(Qt::PointingHandCursor);
    row_->installEventFilter(this);
  }
  column->addWidget(row_);
}

bool CustomListTile::eventFilter(QObject* watched, QEvent* event) {
  // The widget pressed receives the release even when the pointer has left it, so the position
  // decides: dragging off the row before letting go cancels the tap.
  if (watched == row_ && event->type() == QEvent::MouseButtonRelease && options_.onTap &&
      row_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
    options_.onTap();
  return QWidget::eventFilter(watched, event);
}

CustomListTileList::CustomListTileList(const QString& objectName, ListTileListOptions options,
                                       QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  setObjectName(objectName);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 10);
  column->setSpacing(5);
  listTileAbove(column, this, options_.heading, options_.description);
  auto* box = new QFrame(this);
  setKind(box, "container");
  box->setAttribute(Qt::WA_StyledBackground);
  auto* lines = new QVBoxLayout(box);
  lines->setContentsMargins(15, 0, 15, 0);
  lines->setSpacing(0);
  for (int i = 0; i < static_cast<int>(options_.options.size()); ++i) {
    // Dividers stand only between lines: three options get two.
    if (i > 0) {
      auto* divider = new QFrame(box);
      divider->setFixedHeight(1);
      divider->setStyleSheet(QStringLiteral("background: rgba(158, 158, 158, 77);"));
      lines->addWidget(divider);
    }
    auto* line = new QWidget(box);
    line->setObjectName(objectName + QStringLiteral(".option") + QString::number(i));
    line->setCursor(Qt::PointingHandCursor);
    // Lets eventFilter tell which line was clicked; it counts from 0, whatever firstValue is.
    line->setProperty("lineIndex", i);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(20, 16, 10, 16);
    row->setSpacing(10);
    auto* text = new QLabel(options_.options[i], line);
    text->setStyleSheet(QStringLiteral("font-size: 15px;"));
    row->addWidget(text, 1);
    auto* mark = new QLabel(line);
    mark->setObjectName(line->objectName() + QStringLiteral(".mark"));
    mark->setPixmap(makeIcon(Icon::checkBox, QColor::fromRgba(0xFF4CAF50)).pixmap(22, 22));
    mark->setFixedSize(22, 22);
    row->addWidget(mark);
    line->installEventFilter(this);
    lines->addWidget(line);
    lines_.push_back(line);
  }
  column->addWidget(box);
  // Needs lines_ filled, as the marks are set by walking it.
  refresh();
}

// Does not call onSelect, so a handler can call it without starting a loop.
void CustomListTileList::setSelected(int value) {
  options_.selected = value;
  refresh();
}

int CustomListTileList::markedLine() const {
  const int i = options_.selected - options_.firstValue;
  return i >= 0 && i < static_cast<int>(lines_.size()) ? i : -1;
}

void CustomListTileList::refresh() {
  const int marked = markedLine();
  for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
    auto* mark = lines_[i]->findChild<QLabel*>(lines_[i]->objectName() + QStringLiteral(".mark"));
    // Keeps its room, so the lines do not jump when the choice changes.
    QSizePolicy keep = mark->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    mark->setSizePolicy(keep);
    mark->setVisible(i == marked);
    // The marked line has 30 px of vertical margin in all, the others 32.
    lines_[i]->layout()->setContentsMargins(20, i == marked ? 15 : 16, 10, i == marked ? 15 : 16);
  }
}

bool CustomListTileList::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease && watched->property("lineIndex").isValid()) {
    auto* line = static_cast<QWidget*>(watched);
    if (line->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()) &&
        options_.onSelect)
      options_.onSelect(options_.firstValue + watched->property("lineIndex").toInt());
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace korvanto
