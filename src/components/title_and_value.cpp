/*
 * Keeps the full value in value_ and shows only a shortened copy in the label. The copy is cut
 * anew from value_ after every setValue and resize, so a wider row brings hidden text back.
 */
#include "components/title_and_value.h"

#include <QHBoxLayout>
#include <QLabel>

#include "components/widget_text.h"

namespace korvanto {

TitleAndValue::TitleAndValue(const QString& objectName, const QString& title, const QString& value,
                             const QString& tooltip, QWidget* parent)
    : QWidget(parent), value_(value), valueLabel_(new QLabel(this)) {
  setObjectName(objectName);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  auto* heading = new QLabel(title, this);
  heading->setFixedWidth(150);
  heading->setStyleSheet(QStringLiteral("font-weight: 700;"));
  heading->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  row->addWidget(heading, 0, Qt::AlignTop);
  valueLabel_->setObjectName(objectName + QStringLiteral(".value"));
  valueLabel_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  valueLabel_->setMinimumWidth(10);
  // Ignored takes the text's length out of the layout's width calculation, so a long value is cut
  // instead of widening the row.
  valueLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  if (!tooltip.isEmpty()) valueLabel_->setToolTip(plainToolTip(tooltip));
  row->addWidget(valueLabel_, 1, Qt::AlignTop);
  // The layout has not sized the label yet; resizeEvent repeats this cut with the real width.
  elide();
}

void TitleAndValue::setValue(const QString& value) {
  value_ = value;
  elide();
}

void TitleAndValue::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  elide();
}

void TitleAndValue::elide() {
  valueLabel_->setText(valueLabel_->fontMetrics().elidedText(oneLine(value_), Qt::ElideRight,
                                                             std::max(10, valueLabel_->width())));
}

}  // namespace korvanto
