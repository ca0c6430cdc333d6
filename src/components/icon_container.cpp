#include "components/icon_container.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "components/theme.h"

namespace korvanto {

IconContainer::IconContainer(const QString& objectName, const QColor& color, Icon icon,
                             const QString& title, QWidget* parent)
    : QFrame(parent), content_(new QVBoxLayout) {
  setObjectName(objectName);
  setKind(this, "iconContainer");
  setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(15, 15, 15, 15);
  column->setSpacing(15);
  auto* top = new QHBoxLayout;
  top->setSpacing(15);
  auto* iconBox = new QLabel(this);
  iconBox->setPixmap(makeIcon(icon, textOn(color)).pixmap(22, 22));
  iconBox->setStyleSheet(
      QStringLiteral("background: %1; border-radius: 6px;").arg(color.name(QColor::HexArgb)));
  iconBox->setFixedSize(38, 38);
  iconBox->setAlignment(Qt::AlignCenter);
  top->addWidget(iconBox, 0, Qt::AlignVCenter);
  auto* heading = new QLabel(title, this);
  heading->setObjectName(objectName + QStringLiteral(".title"));
  heading->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 16px;"));
  top->addWidget(heading, 1);
  column->addLayout(top);
  content_->setSpacing(8);
  column->addLayout(content_);
}

}  // namespace korvanto
