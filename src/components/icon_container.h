#pragma once
// A titled panel of the part details: a small coloured icon box, a bold title, and the
// content under them.
#include <QColor>
#include <QFrame>

#include "components/icons.h"

class QVBoxLayout;

namespace korvanto {

class IconContainer : public QFrame {
 public:
  IconContainer(const QString& objectName, const QColor& color, Icon icon, const QString& title,
                QWidget* parent = nullptr);
  // The panel's body.
  QVBoxLayout* content() const { return content_; }

 private:
  QVBoxLayout* content_;
};

}  // namespace korvanto
