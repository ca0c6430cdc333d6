#pragma once
// The title bar of a feature page: back arrow, title, actions at the right end.
#include <QFrame>
#include <functional>

#include "components/icons.h"

class QHBoxLayout;
class QToolButton;

namespace korvanto {

class ElidedLabel;

class CustomAppBar : public QFrame {
 public:
  // objectNames of the controls: <name>.back, <name>.title
  CustomAppBar(const QString& name, std::function<void()> onBack, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  // A button right of the title, 30 apart (e.g. a save button). Takes it.
  void setButton(QWidget* button);
  QString title() const;
  // An action at the right end; kind "onPrimary" or "dangerIcon" (red).
  QToolButton* addAction(const QString& objectName, Icon icon, const QString& tooltip,
                         std::function<void()> onPressed, const char* kind = "onPrimary");

 private:
  ElidedLabel* title_;
  QHBoxLayout* row_;
  QWidget* button_ = nullptr;
};

}  // namespace korvanto
