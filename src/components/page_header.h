#pragma once
// The header of a page inside the home frame and of a list: back arrow (or, in the
// mobile layout, the menu icon), the title, and actions at the right end. Pages put it
// first in a column with pageMargins(), so titles, cards and lists start at the same
// x and y on every page.
//
// objectNames: <name>.back, <name>.menu, <name>.title (the title's name can be given).
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QToolButton;

namespace korvanto {

class ElidedLabel;

struct PageHeaderOptions {
  QString name;                  // objectName prefix
  QString title;
  QString titleName;             // the title's objectName; "": <name>.title
  std::function<void()> onBack;  // a back arrow when given
  std::function<void()> onMenu;  // a menu icon when given and no back arrow
  bool menuShown = true;         // the menu icon shows (the mobile layout)
};

class PageHeader : public QWidget {
 public:
  explicit PageHeader(PageHeaderOptions options, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  ElidedLabel* titleLabel() const { return title_; }
  QToolButton* menuButton() const { return menu_; }
  // An action at the right end, after the ones added before.
  void addAction(QWidget* action);
  // An action right before `before` (one added earlier).
  void insertAction(QWidget* action, QWidget* before);
  void addActionSpacing(int space);
  void setMenuShown(bool shown);

 private:
  QHBoxLayout* row_;
  ElidedLabel* title_;
  QToolButton* menu_ = nullptr;
};

// The margins of a page's column (left, top, right, bottom), and the narrow ones of
// the mobile layout.
QMargins pageMargins(bool narrow = false);

}  // namespace korvanto
