/*
 * Formats a price and shows it on a rounded, coloured face below an optional title. PriceBox holds
 * the price and options and derives activity, fill and text colour from them; the face asks its
 * owner for the fill each time it paints. The constructor and setPrice both go through refresh,
 * which brings label and face in line with the price.
 */
#include "components/price_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "components/theme.h"
#include "core/number_text.h"
#include "core/utils/colors.h"

namespace korvanto {

QString priceText(double price, bool euro, bool allDecimals) {
  const std::string number = allDecimals ? num::allDecimals(price) : num::decimalComma(price);
  return QString::fromStdString(euro ? number + " €" : number);
}

namespace {

// The box itself; PriceBox paints it and places the text on it.
class PriceBoxFace : public QWidget {
 public:
  // The owner is also the parent here, so Qt deletes the face along with it and the raw pointer
  // does not outlive its target.
  explicit PriceBoxFace(PriceBox* owner, QWidget* parent) : QWidget(parent), owner_(owner) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 4, 4);
    p.fillPath(path, owner_->fill());
  }

 private:
  PriceBox* owner_;
};

}  // namespace

PriceBox::PriceBox(const QString& objectName, double price, PriceBoxOptions options,
                   QWidget* parent)
    : QWidget(parent), options_(std::move(options)), price_(price) {
  setObjectName(objectName);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(5);
  if (!options_.title.isEmpty()) {
    title_ = new QLabel(options_.title, this);
    column->addWidget(title_, 0, Qt::AlignLeft);
  }
  box_ = new PriceBoxFace(this, this);
  box_->setMinimumWidth(options_.minWidth);
  auto* row = new QHBoxLayout(box_);
  // Left-aligned text gets 10 pixels more on the left: a horizontalPadding of 4 gives margins of
  // 14 and 4, while centred text gets 4 on both sides.
  row->setContentsMargins(
      options_.center ? options_.horizontalPadding : 10 + options_.horizontalPadding,
      options_.verticalPadding, options_.horizontalPadding, options_.verticalPadding);
  value_ = new QLabel(box_);
  value_->setObjectName(objectName + QStringLiteral(".value"));
  row->addWidget(value_, 1, options_.center ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
  column->addWidget(box_, 0, Qt::AlignLeft);
  // refresh() uses value_ and box_, so it has to come after both are created.
  refresh();
}

void PriceBox::setPrice(double price) {
  if (price == price_) return;
  price_ = price;
  refresh();
}

QString PriceBox::text() const {
  return value_->text();
}

bool PriceBox::active() const {
  // A negative price counts as active too, since only 0 is excluded.
  return options_.enabled && price_ != 0;
}

QColor PriceBox::fill() const {
  // Activity is checked first, so backgroundColor shows only while the box is inactive.
  if (active()) return options_.activeColor.value_or(QColor::fromRgba(0xFF4CAF50));
  if (options_.backgroundColor) return *options_.backgroundColor;
  return QColor::fromRgba(darkenColor(currentTheme().container.rgba(), 0.95));
}

QColor PriceBox::textColor() const {
  return active() ? textOn(fill()) : currentTheme().onSurface;
}

void PriceBox::refresh() {
  value_->setText(priceText(price_, options_.euro, options_.allDecimals));
  value_->setStyleSheet(QStringLiteral("color: %1;").arg(textColor().name()));
  // The face paints its colour itself, so it needs its own repaint when the price switches between
  // zero and non-zero.
  box_->update();
}

}  // namespace korvanto
