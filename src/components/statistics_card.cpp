#include "components/statistics_card.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "components/theme.h"
#include "core/number_text.h"

namespace korvanto {

QString statisticsValueText(double value, bool asInteger, bool euro) {
  QString text = asInteger ? QString::number(static_cast<long long>(std::llround(value)))
                           : QString::fromStdString(num::decimalComma(value));
  return euro ? text + QStringLiteral(" €") : text;
}

StatisticsCard::StatisticsCard(const QString& objectName, StatisticsCardOptions options,
                               QWidget* parent)
    : QFrame(parent), options_(std::move(options)) {
  setObjectName(objectName);
  setFixedSize(310, 100);  // the card and 10 to its right
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 8, 20, 8);
  column->setSpacing(5);
  column->addStretch(1);
  auto* title = new QLabel(options_.title, this);
  title->setObjectName(objectName + QStringLiteral(".title"));
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  // Text and marks follow the card's colour (amber and cyan cards take dark text).
  const QString ink = textOn(options_.color).name();
  title->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; font-size: %2px;")
                           .arg(ink)
                           .arg(textSize(TextRole::subtitle) + 2));
  column->addWidget(title);
  if (options_.value) {
    auto* value = new QLabel(valueText(), this);
    value->setObjectName(objectName + QStringLiteral(".value"));
    value->setAlignment(Qt::AlignCenter);
    value->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; font-size: %2px;")
                             .arg(ink)
                             .arg(textSize(TextRole::display)));
    column->addWidget(value);
  }
  column->addStretch(1);
  if (!options_.tooltip.isEmpty()) {
    auto* help = new QLabel(this);
    help->setObjectName(objectName + QStringLiteral(".help"));
    QColor faint = textOn(options_.color);
    faint.setAlphaF(0.6f);
    help->setPixmap(makeIcon(Icon::help, faint).pixmap(20, 20));
    help->setToolTip(options_.tooltip);
    help->setGeometry(300 - 8 - 20, 100 - 8 - 20, 20, 20);
  }
}

QString StatisticsCard::valueText() const {
  return options_.value ? statisticsValueText(*options_.value, options_.asInteger, options_.euro)
                        : QString();
}

void StatisticsCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF card(0.5, 0.5, 299, 99);
  QPainterPath path;
  path.addRoundedRect(card, 8, 8);
  p.fillPath(path, options_.color);
  p.setClipPath(path);
  QColor faint = textOn(options_.color);
  faint.setAlphaF(0.2f);
  makeIcon(options_.icon, faint).paint(&p, QRect(-8, 8, 100, 100));
}

}  // namespace korvanto
