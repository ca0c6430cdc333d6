#pragma once
// The editor row of one optional position of a cost estimate (description, price,
// regular price, delete), and the list of such rows a dialog edits. The rows keep their
// own texts; what the list hands back is read from the rows that are there, in their
// order, so removing a row never lets another row write into a removed position.
#include <QWidget>
#include <functional>
#include <vector>

#include "packages/kva_repository/models/optional_position.h"

class QGridLayout;
class QVBoxLayout;

namespace korvanto {

class CustomDataCell;
class CustomTextField;

// Narrower than this (or than the three fields need), a row puts its prices on a second
// line under the description; narrower than the two prices need side by side, each price
// takes a line of its own.
inline constexpr int kOptionReflowWidth = 460;

enum class OptionRowLayout { oneLine, pricesBelow, stacked };

// "12.5" -> "12,50"; a text that is no number -> "0,00".
QString optionPriceText(const QString& typed);

class OptionComponent : public QWidget {
 public:
  // objectNames: objectName + ".description", ".price", ".regularPrice", ".delete", ".chosen"
  OptionComponent(const QString& objectName, const OptionalPosition& position, bool enableFields,
                  std::function<void()> onDelete, QWidget* parent = nullptr);

  // The position as typed; the customer's choice is the one it was made with.
  OptionalPosition position() const;
  // Renames the row and its inputs (the list renumbers after a removal).
  void rename(const QString& objectName);
  // The prices are on a line of their own (a narrow dialog).
  bool reflowed() const { return layout_ != OptionRowLayout::oneLine; }
  OptionRowLayout rowLayout() const { return layout_; }
  // The narrowest arrangement's need: a parent may make the row as narrow as that, and
  // the row rearranges itself to the width it gets.
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place(OptionRowLayout layout);
  OptionRowLayout layoutFor(int width) const;

  bool chosen_;
  OptionRowLayout layout_ = OptionRowLayout::oneLine;
  QGridLayout* grid_;
  CustomDataCell* descriptionCell_;
  CustomDataCell* priceCell_;
  CustomDataCell* regularPriceCell_;
  CustomTextField* description_;
  CustomTextField* price_;
  CustomTextField* regularPrice_;
  QWidget* action_;
};

class OptionList : public QWidget {
 public:
  // Rows are named objectName + ".option<i>" by their current position.
  OptionList(const QString& objectName, bool enableFields, QWidget* parent = nullptr);

  void setPositions(const std::vector<OptionalPosition>& positions);
  void addPosition(const OptionalPosition& position = {});
  std::vector<OptionalPosition> positions() const;
  int count() const { return static_cast<int>(rows_.size()); }
  // After a row was removed by its delete button.
  void setOnChanged(std::function<void()> changed) { changed_ = std::move(changed); }

 private:
  void remove(OptionComponent* row);
  void renumber();

  QString name_;
  bool enableFields_;
  QVBoxLayout* column_;
  std::vector<OptionComponent*> rows_;
  std::function<void()> changed_;
};

}  // namespace korvanto
