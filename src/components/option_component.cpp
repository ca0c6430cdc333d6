/*
 * Edits the optional positions of an offer, one OptionComponent per row inside an OptionList. A
 * row takes its fields from an OptionalPosition, gives them back through position(), and
 * rearranges itself between one, two and three lines as its width changes. The list owns the
 * order: it names rows by their index, and removing one renumbers the others before the change is
 * reported. With fields disabled, a row shows whether the option was chosen in place of the delete
 * button.
 */
#include "components/option_component.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "components/buttons.h"
#include "components/data_cell.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "core/number_text.h"

namespace korvanto {

// Text that cannot be read as a number counts as 0, so an emptied price turns into zero once
// editing ends. The regular price is optional, which is why its handler leaves an empty field out.
QString optionPriceText(const QString& typed) {
  return QString::fromStdString(
      num::decimalComma(num::parseDecimal(typed.toStdString()).value_or(0)));
}

OptionComponent::OptionComponent(const QString& objectName, const OptionalPosition& position,
                                 bool enableFields, std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent), chosen_(position.s) {
  setObjectName(objectName);
  grid_ = new QGridLayout(this);
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setSpacing(10);
  // The row's minimum is its narrowest arrangement (minimumSizeHint), not the one shown.
  grid_->setSizeConstraint(QLayout::SetNoConstraint);
  description_ = new CustomTextField(objectName + QStringLiteral(".description"),
                                     {.label = QStringLiteral("Optionsbeschreibung"),
                                      .kind = FieldKind::multiline,
                                      .labelAsHint = true,
                                      .showLabel = false},
                                     this);
  description_->setText(QString::fromStdString(position.d));
  price_ = new CustomTextField(objectName + QStringLiteral(".price"),
                               {.label = QStringLiteral("Preis"),
                                .kind = FieldKind::decimal,
                                .allowNegative = true,
                                .labelAsHint = true,
                                .showLabel = false,
                                .reserveErrorLine = false},
                               this);
  price_->setText(QString::fromStdString(position.priceText()));
  regularPrice_ = new CustomTextField(
      objectName + QStringLiteral(".regularPrice"),
      {.label = QStringLiteral("Regulärer Preis"),
       .kind = FieldKind::decimal,
       .allowNegative = true,
       .labelAsHint = true,
       .showLabel = false,
       .trailingTooltip =
           QStringLiteral("Preis wenn die Option außerhalb\ndieses KVAs gebucht wird (optional)"),
       .reserveErrorLine = false},
      this);
  regularPrice_->setText(QString::fromStdString(position.regularPriceText()));
  // The prices read back as money once the editing is over; an empty regular price stays.
  price_->setOnFinished([this] { price_->setText(optionPriceText(price_->text())); });
  regularPrice_->setOnFinished([this] {
    if (!regularPrice_->text().isEmpty())
      regularPrice_->setText(optionPriceText(regularPrice_->text()));
  });
  // A price field holds its hint whole ("Regulärer Preis"), never "Regulärer P…".
  for (CustomTextField* field : {price_, regularPrice_}) {
    QLineEdit* input = field->input();
    input->setMinimumWidth(input->fontMetrics().horizontalAdvance(input->placeholderText()) + 8);
  }
  description_->setFieldEnabled(enableFields);
  price_->setFieldEnabled(enableFields);
  regularPrice_->setFieldEnabled(enableFields);

  descriptionCell_ = new CustomDataCell(description_, {.flex = 2}, this);
  priceCell_ = new CustomDataCell(price_, {.flex = 1}, this);
  regularPriceCell_ = new CustomDataCell(regularPrice_, {.flex = 1}, this);

  const Theme& t = currentTheme();
  // action_ holds either the delete button or the mark, so place() and the width calculations need
  // not know which one is there.
  if (enableFields) {
    auto* remove =
        makeIconButton(objectName + QStringLiteral(".delete"), Icon::remove,
                       QStringLiteral("Option löschen"), std::move(onDelete), "flat", this);
    remove->setIcon(makeIcon(Icon::remove, t.error));
    action_ = remove;
  } else {
    auto* mark = new QLabel(this);
    mark->setObjectName(objectName + QStringLiteral(".chosen"));
    mark->setPixmap(makeIcon(chosen_ ? Icon::checkBox : Icon::checkBoxEmpty,
                             chosen_ ? t.success : t.muted)
                        .pixmap(24, 24));
    mark->setToolTip(chosen_ ? QStringLiteral("Option vom\nKunden ausgewählt")
                             : QStringLiteral("Option vom Kunden\nnicht ausgewählt"));
    mark->setProperty("chosen", chosen_);
    action_ = mark;
  }
  // The width is not known yet; the first resizeEvent() changes the arrangement if one line does
  // not fit.
  place(OptionRowLayout::oneLine);
}

void OptionComponent::place(OptionRowLayout layout) {
  layout_ = layout;
  // Everything leaves the grid first, because the widgets get new cells and spans.
  for (QWidget* w : {static_cast<QWidget*>(descriptionCell_), static_cast<QWidget*>(priceCell_),
                     static_cast<QWidget*>(regularPriceCell_), action_})
    grid_->removeWidget(w);
  // Stretch factors outlive the widgets. Going from one line to stacked, columns 1 and 2 would
  // otherwise keep their share of the width and squeeze the description.
  for (int c = 0; c < 4; ++c) grid_->setColumnStretch(c, 0);
  switch (layout) {
    case OptionRowLayout::oneLine:
      grid_->addWidget(descriptionCell_, 0, 0);
      grid_->addWidget(priceCell_, 0, 1);
      grid_->addWidget(regularPriceCell_, 0, 2);
      grid_->addWidget(action_, 0, 3, Qt::AlignVCenter);
      grid_->setColumnStretch(0, 2);
      grid_->setColumnStretch(1, 1);
      grid_->setColumnStretch(2, 1);
      break;
    case OptionRowLayout::pricesBelow:
      // The description keeps the whole width; the prices go to a line of their own.
      grid_->addWidget(descriptionCell_, 0, 0, 1, 2);
      grid_->addWidget(action_, 0, 2, Qt::AlignVCenter);
      grid_->addWidget(priceCell_, 1, 0);
      grid_->addWidget(regularPriceCell_, 1, 1);
      grid_->setColumnStretch(0, 1);
      grid_->setColumnStretch(1, 1);
      break;
    case OptionRowLayout::stacked:
      grid_->addWidget(descriptionCell_, 0, 0);
      grid_->addWidget(action_, 0, 1, Qt::AlignVCenter);
      grid_->addWidget(priceCell_, 1, 0);
      grid_->addWidget(regularPriceCell_, 2, 0);
      grid_->setColumnStretch(0, 1);
      break;
  }
  // The number of lines has changed, and with it the height that the surrounding layout must
  // allow.
  updateGeometry();
}

// Picks the widest arrangement that fits, from the parts' own needs and not from the one shown, so
// the same width does not depend on what came before. With a gap of 10, description 160, price
// 100, regular price 140 and action 30, one line needs 160 + 100 + 140 + 30 + 30 = 460, or
// kOptionReflowWidth if that is larger. Below that, two lines need 100 + 140 + 30 + 20 = 290;
// anything narrower is stacked.
OptionRowLayout OptionComponent::layoutFor(int width) const {
  const int gap = grid_->spacing();
  const int description = std::max(descriptionCell_->minimumSizeHint().width(), 160);
  const int price = priceCell_->minimumSizeHint().width();
  const int regular = regularPriceCell_->minimumSizeHint().width();
  const int action = action_->sizeHint().width();
  if (width >= std::max(kOptionReflowWidth, description + price + regular + action + 3 * gap))
    return OptionRowLayout::oneLine;
  if (width >= price + regular + action + 2 * gap) return OptionRowLayout::pricesBelow;
  return OptionRowLayout::stacked;
}

// The width is that of the stacked form: the widest cell, one gap and the action. Reporting the
// current form's width would keep a one-line row from ever becoming narrow enough to reflow. The
// height does come from the arrangement shown now.
QSize OptionComponent::minimumSizeHint() const {
  const int widest =
      std::max({descriptionCell_->minimumSizeHint().width(), priceCell_->minimumSizeHint().width(),
                regularPriceCell_->minimumSizeHint().width()});
  return {widest + grid_->spacing() + action_->sizeHint().width(), grid_->minimumSize().height()};
}

void OptionComponent::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const OptionRowLayout wanted = layoutFor(width());
  // Placing only on a change matters because place() calls updateGeometry(), which can lead to
  // another resize.
  if (wanted != layout_) place(wanted);
}

OptionalPosition OptionComponent::position() const {
  OptionalPosition p = OptionalPosition::fromEditorTexts(description_->text().toStdString(),
                                                         price_->text().toStdString(),
                                                         regularPrice_->text().toStdString());
  // The choice cannot be edited here, so the value given at construction is carried over;
  // otherwise reading the row back would lose it.
  p.s = chosen_;
  return p;
}

void OptionComponent::rename(const QString& objectName) {
  if (objectName == this->objectName()) return;
  const QString old = this->objectName();
  setObjectName(objectName);
  // Every named part of the row carries the row's name as its prefix.
  for (QObject* child : findChildren<QObject*>()) {
    const QString name = child->objectName();
    // The dot belongs to the prefix, so that "x.option1" does not match a name starting with
    // "x.option10". Renaming "x.option2" to "x.option1" turns "x.option2.price" into
    // "x.option1.price".
    if (name.startsWith(old + QLatin1Char('.')))
      child->setObjectName(objectName + name.mid(old.size()));
  }
}

OptionList::OptionList(const QString& objectName, bool enableFields, QWidget* parent)
    : QWidget(parent),
      name_(objectName),
      enableFields_(enableFields),
      column_(new QVBoxLayout(this)) {
  setObjectName(objectName);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(10);
}

// Replaces all rows without calling changed_, which is reserved for removals by the user.
void OptionList::setPositions(const std::vector<OptionalPosition>& positions) {
  for (OptionComponent* row : rows_) {
    column_->removeWidget(row);
    row->deleteLater();
  }
  rows_.clear();
  for (const OptionalPosition& p : positions) addPosition(p);
}

void OptionList::addPosition(const OptionalPosition& position) {
  // No delete callback is passed, since it would need the row's pointer before the row exists; the
  // click is connected below instead. The number is taken before the row is added, so the first
  // row becomes option0. In a list with disabled fields no delete button is found and nothing is
  // connected.
  auto* row = new OptionComponent(name_ + QStringLiteral(".option") + QString::number(rows_.size()),
                                  position, enableFields_, nullptr, this);
  // The row removes itself, wherever it stands by then.
  if (auto* remove = row->findChild<QToolButton*>(row->objectName() + QStringLiteral(".delete")))
    QObject::connect(remove, &QToolButton::clicked, this, [this, row] { this->remove(row); });
  rows_.push_back(row);
  column_->addWidget(row);
}

std::vector<OptionalPosition> OptionList::positions() const {
  std::vector<OptionalPosition> out;
  for (const OptionComponent* row : rows_) out.push_back(row->position());
  return out;
}

void OptionList::remove(OptionComponent* row) {
  auto it = std::find(rows_.begin(), rows_.end(), row);
  // A row already taken out is ignored, so a second click before its deletion does no harm.
  if (it == rows_.end()) return;
  rows_.erase(it);
  column_->removeWidget(row);
  // The call comes from a click on the row's own button, so the row must survive until the signal
  // has been handled. Hiding it makes it disappear at once all the same.
  row->hide();
  row->deleteLater();
  // Names are put right before the callback runs, so a listener sees the remaining rows under
  // their final names and positions() without the removed one.
  renumber();
  if (changed_) changed_();
}

// Goes upwards so that each name is free when it is needed: after option0 is removed, option1
// becomes option0 and then option2 becomes option1. Rows before the gap keep their names.
void OptionList::renumber() {
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
    rows_[i]->rename(name_ + QStringLiteral(".option") + QString::number(i));
}

}  // namespace korvanto
