#include "components/statistics_card.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "components/theme.h"
#include "core/number_text.h"

namespace korvanto {

namespace {

constexpr float kStatisticsMarkAlpha = 0.12f;

// The text reads on the card's colour.
QColor statisticsInk(const QColor& fill) {
  return textOn(compositeOver(fill, currentTheme().surface));
}

// The faint mark the title may run over leans away from the ink (dark under white text,
// light under dark text), so it only adds to the text's contrast.
QColor statisticsMark(const QColor& fill) {
  QColor mark = statisticsInk(fill).lightnessF() > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
  mark.setAlphaF(kStatisticsMarkAlpha);
  return mark;
}

}  // namespace

QString statisticsValueText(double value, bool asInteger, bool euro) {
  QString text = asInteger ? QString::number(static_cast<long long>(std::llround(value)))
                           : QString::fromStdString(num::decimalComma(value));
  return euro ? text + QStringLiteral(" €") : text;
}

StatisticsCard::StatisticsCard(const QString& objectName, StatisticsCardOptions options,
                               QWidget* parent)
    : QFrame(parent), options_(std::move(options)) {
  setObjectName(objectName);
  // A row of lists keeps the card's own size; a layout that lets it grow (the dashboard
  // on a phone) gives it the width of the page.
  setFixedHeight(kCardHeight);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* column = new QVBoxLayout(this);
  column->setSpacing(5);
  column->addStretch(1);
  auto* title = new QLabel(options_.title, this);
  title->setObjectName(objectName + QStringLiteral(".title"));
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  // Text and marks follow the card's colour (amber and cyan cards take dark text).
  const QString ink = statisticsInk(options_.color).name();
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
    QColor faint = statisticsInk(options_.color);
    faint.setAlphaF(0.6f);
    help->setPixmap(makeIcon(Icon::help, faint).pixmap(20, 20));
    help->setToolTip(options_.tooltip);
    help_ = help;
  }
  column->setContentsMargins(10, 8, 10 + gap_, 8);
}

void StatisticsCard::setTrailingGap(int gap) {
  gap_ = gap;
  layout()->setContentsMargins(10, 8, 10 + gap_, 8);
  updateGeometry();
  update();
}

QRectF StatisticsCard::cardRect() const {
  return QRectF(0.5, 0.5, std::max(width() - gap_, 1) - 1.0, kCardHeight - 1.0);
}

void StatisticsCard::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // The help mark sits in the card's lower right corner, wherever that is.
  if (help_)
    help_->setGeometry(static_cast<int>(cardRect().right()) - 8 - 20, kCardHeight - 8 - 20, 20, 20);
}

QString StatisticsCard::valueText() const {
  return options_.value ? statisticsValueText(*options_.value, options_.asInteger, options_.euro)
                        : QString();
}

void StatisticsCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(cardRect(), 8, 8);
  p.fillPath(path, options_.color);
  p.setClipPath(path);
  makeIcon(options_.icon, statisticsMark(options_.color)).paint(&p, QRect(-8, 8, 100, 100));
}

}  // namespace korvanto
