#pragma once
// Inside the text field only: the suggestion list under a field, shared by the field's
// two sources (the input and its checks; the list and its keys).
#include <QFrame>
#include <vector>

#include "components/text_field.h"

class QPropertyAnimation;
class QScrollArea;
class QVBoxLayout;

namespace korvanto {

// Redraws a widget after a property its style reads has changed.
void textFieldRepolish(QWidget* w);

// The list under a suggestion field: a layer of the field's window, placed under
// (or, without room, over) the input box and moved along with it.
class CustomTextField::SuggestionPopup : public QFrame {
 public:
  enum class RowKind { entry, create, none };
  struct RowSpec {
    RowKind kind;
    int entry = -1;
  };

  SuggestionPopup(CustomTextField* field, QWidget* window);

  void setRows(std::vector<RowSpec> specs);
  int count() const { return static_cast<int>(specs_.size()); }
  const RowSpec& spec(int i) const { return specs_[i]; }
  // -1 highlights no row.
  void setHighlighted(int row);
  void scrollToRow(int row);
  void place();

 protected:
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  // The form under the list never scrolls while the pointer is over it.
  void wheelEvent(QWheelEvent* event) override;

 private:
  class Row;

  CustomTextField* field_;
  QScrollArea* area_;
  QWidget* rows_;
  QVBoxLayout* rowsLayout_ = nullptr;
  QPropertyAnimation* scroll_;
  std::vector<RowSpec> specs_;
  std::vector<QWidget*> rowWidgets_;
};

}  // namespace korvanto
