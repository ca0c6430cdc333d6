#pragma once
// The item list every hand-made layout of the program keeps: items in the order added,
// owned and deleted with the layout. Subclasses only place them.
#include <QLayout>
#include <vector>

namespace korvanto {

class ItemListLayout : public QLayout {
 public:
  explicit ItemListLayout(QWidget* parent = nullptr) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
  }
  ~ItemListLayout() override {
    while (QLayoutItem* item = takeAt(0)) delete item;
  }

  void addItem(QLayoutItem* item) override {
    items_.push_back(item);
    invalidate();
  }
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override {
    return index >= 0 && index < count() ? items_[index] : nullptr;
  }
  QLayoutItem* takeAt(int index) override {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[index];
    items_.erase(items_.begin() + index);
    invalidate();
    return item;
  }
  bool hasHeightForWidth() const override { return true; }
  Qt::Orientations expandingDirections() const override { return {}; }

 protected:
  std::vector<QLayoutItem*> items_;
};

}  // namespace korvanto
