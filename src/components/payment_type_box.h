#pragma once
// One selectable payment type: an icon over its name in a quiet box, framed in the
// primary colour while it is the chosen one.
#include <QFrame>
#include <functional>

#include "components/icons.h"

namespace korvanto {

class PaymentTypeBox : public QFrame {
 public:
  PaymentTypeBox(const QString& objectName, const QString& title, Icon icon,
                 std::function<void(const QString&)> onTap, QWidget* parent = nullptr);

  // The caller keeps the choice and passes it to every box.
  void setSelected(const QString& selected);
  bool isChosen() const { return chosen_; }
  QString title() const { return title_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString title_;
  std::function<void(const QString&)> onTap_;
  bool chosen_ = false;
};

}  // namespace korvanto
